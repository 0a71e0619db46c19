// The operation history's cost: the SHA-256 a record carries of the image written or read, appending
// one record (the database kept open, as the dialogs and the station do, and opened for the one record
// of a command-line run) and looking a serial number up in a history of one million records (open, and
// from a closed database, as the dialogs' question does).
// Usage: history_bench FOLDER [benchmark options]; FOLDER gets history.db (left there for inspection).
#include "history/HistoryStore.h"
#include "history/Sha256.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRecords = 1'000'000;
// Readers of the line: each record goes to one of them.
constexpr uint32_t kReaders = 1000;
std::string g_path;

// A station record as the tool writes it; every twentieth one failed.
OperationRecord StationRecord(uint32_t n) {
    OperationRecord r;
    r.time = platform::StrPrintf("2026-%02u-%02uT%02u:%02u:%02u.%03uZ", 1 + n / 100000 % 12,
                                 1 + n / 3600 % 28, n / 60 % 24, n % 60, n * 7 % 60, n % 1000);
    r.tool = "station";
    r.memory = "FLASH";
    r.bus = "USB";
    r.icName = "TRX9";
    r.icIni = "flash-usb.ini";
    r.operation = "update-firmware";
    r.vid = 0x1D2A;
    r.pid = 0x0101;
    r.fwVersion = 0x0302;
    r.location = platform::StrPrintf("%08X", 0x10000 + n % kReaders);
    r.socket = 1 + n % 3;
    r.imagePath = "/srv/line/firmware/trx9-3.2.bin";
    r.imageSha256 = platform::StrPrintf("%064X", n);
    r.serial = platform::StrPrintf("SN%07u", n);
    r.result = n % 20 == 19 ? 41709 : 0;
    r.elapsedMs = 4200 + n % 300;
    return r;
}

// Fills a new database with kRecords records in one transaction (appending them one transaction each,
// as the tool does, would take most of an hour); the schema is the store's own.
bool FillHistory(const std::string& path) {
    std::remove(path.c_str());
    std::string error;
    if (!HistoryStore::Open(path, error)) {
        std::fprintf(stderr, "history_bench: %s\n", error.c_str());
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO operations (time, tool, memory, bus, ic_name, ic_ini, operation, vid, pid, "
        "fw_version, location, socket, image_path, image_sha256, serial, result, elapsed_ms) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &insert, nullptr);
    bool ok = insert != nullptr;
    for (uint32_t n = 0; ok && n < kRecords; ++n) {
        const OperationRecord r = StationRecord(n);
        int i = 0;
        for (const std::string* text :
             {&r.time, &r.tool, &r.memory, &r.bus, &r.icName, &r.icIni, &r.operation})
            sqlite3_bind_text(insert, ++i, text->c_str(), -1, SQLITE_TRANSIENT);
        for (uint32_t number : {*r.vid, *r.pid, *r.fwVersion})
            sqlite3_bind_int64(insert, ++i, number);
        sqlite3_bind_text(insert, ++i, r.location.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, ++i, *r.socket);
        for (const std::string* text : {&r.imagePath, &r.imageSha256, &r.serial})
            sqlite3_bind_text(insert, ++i, text->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, ++i, r.result);
        sqlite3_bind_int64(insert, ++i, r.elapsedMs);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::unique_ptr<HistoryStore> OpenOrFail(benchmark::State& state, bool readOnly) {
    std::string error;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(g_path, error, readOnly);
    if (!store)
        state.SkipWithError(error.c_str());
    return store;
}

bool AppendOrFail(benchmark::State& state, HistoryStore& store, uint32_t n) {
    std::string error;
    if (store.Append(StationRecord(n), error))
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

// A serial number written successfully before (arg 1) or one the history never saw (arg 0), spread
// over the records.
std::string SerialFor(benchmark::State& state, uint64_t i) {
    uint32_t n = static_cast<uint32_t>(i * 7919 % kRecords);
    if (n % 20 == 19)
        --n;
    return state.range(0) ? platform::StrPrintf("SN%07u", n) : platform::StrPrintf("NEW%07u", n);
}

// One lookup, which must find exactly the serial numbers that were written.
bool LookUp(benchmark::State& state, HistoryStore& store, uint64_t i) {
    std::string error;
    const bool found = store.FirstSuccessfulWrite(SerialFor(state, i), error, "0BADF00D").has_value();
    if (found == (state.range(0) != 0) && error.empty())
        return true;
    state.SkipWithError(error.empty() ? "the lookup gave the wrong answer" : error.c_str());
    return false;
}

// The hash of an image of arg bytes: an EEPROM, a 64 KiB EFUSE-sized image, a 16 MiB FLASH.
void BM_ImageSha256(benchmark::State& state) {
    const std::vector<uint8_t> image(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256Hex(image));
    const int64_t bytes = state.range(0);
    state.SetLabel(bytes >= (1 << 20)   ? std::to_string(bytes >> 20) + "-MiB"
                   : bytes >= (1 << 10) ? std::to_string(bytes >> 10) + "-KiB"
                                        : std::to_string(bytes) + "-byte");
}
BENCHMARK(BM_ImageSha256)
    ->Arg(512)
    ->Arg(64 << 10)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AppendOpen(benchmark::State& state) {
    std::unique_ptr<HistoryStore> store = OpenOrFail(state, false);
    uint32_t n = kRecords;
    for (auto _ : state) {
        if (!store || !AppendOrFail(state, *store, n++))
            break;
    }
}
BENCHMARK(BM_AppendOpen)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();

// The command line's one record per run: open, set up the schema if needed, append, close.
void BM_AppendOpenAndClose(benchmark::State& state) {
    uint32_t n = 2 * kRecords;
    for (auto _ : state) {
        std::unique_ptr<HistoryStore> store = OpenOrFail(state, false);
        if (!store || !AppendOrFail(state, *store, n++))
            break;
    }
}
BENCHMARK(BM_AppendOpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

void BM_LookupOpen(benchmark::State& state) {
    std::unique_ptr<HistoryStore> store = OpenOrFail(state, true);
    uint64_t i = 0;
    for (auto _ : state) {
        if (!store || !LookUp(state, *store, ++i))
            break;
    }
}
BENCHMARK(BM_LookupOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2000)->UseRealTime();

// What the dialogs do before a write: open the database read-only, look up, close.
void BM_LookupFromClosed(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state) {
        std::unique_ptr<HistoryStore> store = OpenOrFail(state, true);
        if (!store || !LookUp(state, *store, ++i))
            break;
    }
}
BENCHMARK(BM_LookupFromClosed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_bench FOLDER [benchmark options]\n");
        return 2;
    }
    g_path = std::string(argv[1]) + "/history.db";
    const auto start = std::chrono::steady_clock::now();
    if (!FillHistory(g_path)) {
        std::fprintf(stderr, "history_bench: the history of %u records could not be written\n", kRecords);
        return 1;
    }
    const auto filled = std::chrono::steady_clock::now() - start;
    std::fprintf(
        stderr, "history_bench: %u records written in %lld ms\n", kRecords,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(filled).count()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
