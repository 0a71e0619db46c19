// The program of a layer's link check (quillix_layer_library): it is never run; linking it is the check.
int main() {
    return 0;
}
