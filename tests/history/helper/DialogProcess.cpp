// A process that uses the history as the dialogs' process does while its file dialog lists the program
// folder: it keeps the store for the run, appends a record, opens and closes the database's files for
// reading, then checks the serial number it wrote, round after round, until the stop file appears and
// one round more. Prints the number of rounds; exits 1 at the first record or check that fails.
//   history_dialog_process DATABASE READY_FILE STOP_FILE SERIAL_PREFIX
#include "history/HistoryStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The longest run, should the stop file never come.
constexpr int kMaxRounds = 2000;

bool Round(HistoryStore& store, const std::string& db, const std::string& serial) {
    OperationRecord record;
    record.time = "2026-12-14T00:00:00.000Z";
    record.tool = "main";
    record.memory = "EEPROM";
    record.bus = "USB";
    record.operation = "download";
    record.location = "1";
    record.serial = serial;
    std::string error;
    if (!store.Append(record, error)) {
        std::fprintf(stderr, "record %s: %s\n", serial.c_str(), error.c_str());
        return false;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::ifstream(db + suffix, std::ios::binary).get();
    std::unique_ptr<HistoryStore> lookup = OpenHistoryForLookup(db, error);
    if (!lookup) {
        std::fprintf(stderr, "serial check of %s: %s\n", serial.c_str(), error.c_str());
        return false;
    }
    if (!lookup->FirstSuccessfulWrite(serial, error)) {
        std::fprintf(stderr, "serial check of %s: %s\n", serial.c_str(),
                     error.empty() ? "the record is not there" : error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATABASE READY_FILE STOP_FILE SERIAL_PREFIX\n", argv[0]);
        return 2;
    }
    const std::string db = argv[1];
    std::string error;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(db, error);
    if (!store) {
        std::fprintf(stderr, "open: %s\n", error.c_str());
        return 1;
    }
    int rounds = 0;
    for (bool stopping = false; rounds < kMaxRounds;) {
        if (!Round(*store, db, argv[4] + std::to_string(rounds)))
            return 1;
        if (++rounds == 1)
            std::ofstream(argv[2]).close();
        if (stopping)
            break;
        stopping = std::filesystem::exists(argv[3]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("%d\n", rounds);
    return 0;
}
