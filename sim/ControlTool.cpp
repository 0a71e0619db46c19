/*
 * The quillix-sim command line, which edits the saved state of the simulated readers in a state
 * folder. RunControlTool handles --version, --dir and help, then hands one command to a Commands
 * object. Commands loads the SimState the first time a command needs it, changes it, and then
 * calls Touch and Commit to save it. Bad input and failures are thrown as BadInput or Failure and
 * turned into an error message and an exit status at the top level; replay, recording and journal
 * files are handled through their own helpers and the folder path.
 */
#include "sim/ControlTool.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "sim/Entries.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/Recording.h"
#include "sim/Replay.h"
#include "sim/SimState.h"

#include <algorithm>
#include <sstream>

namespace sim {

namespace {

const char* const kUsage = "usage: quillix-sim [--dir DIR] init|add|show|attach|detach|set|write|read|fault|"
                           "journal|hub|replay ARGS...\n";

// The answer to -h, --help and help, after the usage line.
const char* const kHelp = R"(
Controls the simulated card readers of a program folder.

  init PRESET               replace the state with one reader of PRESET (none: no reader)
  add PRESET                add a reader of PRESET; its index is the next number
  show                      one line per reader
  attach N, detach N        plug reader N in or out
  set N KEY VALUE           change a setting of reader N (eeprom-size, status.BYTE, ...)
  write N MEMORY FILE       replace efuse, eeprom or flash of reader N from FILE (-: standard input)
  read N MEMORY FILE        write the whole memory of reader N to FILE (-: standard output)
  fault N KIND ARGS...      set a fault of reader N (fail, lie, flip, ...); fault N off
  journal on|off|clear|show the journal of library calls
  hub H KEY VALUE           high-speed 0 or 1, or ports N, of USB hub H
  show RECORDING            the calls of a recording, one journal line each
  replay [--loose] RECORDING  answer every call from RECORDING instead of the readers
  replay --check            why the replay stopped, and the recorded calls not reached
  replay off                answer from the readers again

--dir DIR works on the state folder DIR instead of the program folder's; --version prints the version.
quillix-sim(1) lists the presets, keys and fault kinds.
)";

// A bad-input error: reported with exit status 2, nothing changed.
struct BadInput {
    std::string message;
};

// A failure of the state itself: exit status 1.
struct Failure {
    std::string message;
};

// Parses with ParseNumber and checks against an inclusive `max`. For example, Number("300", 0xFF,
// "status.0") throws "status.0 out of range (0-255): 300".
uint32_t Number(const std::string& text, uint32_t max, const std::string& what) {
    std::optional<uint32_t> value = ParseNumber(text);
    if (!value)
        throw BadInput{"not a number for " + what + ": " + text};
    if (*value > max)
        throw BadInput{platform::StrPrintf("%s out of range (0-%u): %s", what.c_str(), max, text.c_str())};
    return *value;
}

// The file name that stands for standard input or output.
constexpr char kStandardStream[] = "-";

// A stream's bytes to its end; none when it cannot be read.
std::optional<std::vector<uint8_t>> ReadStream(std::istream& in) {
    // A short last chunk makes read() fail, but gcount() still counts its bytes, so they are
    // appended before the loop ends. Reaching the end sets only eofbit and failbit, so only a real
    // read error (badbit) gives no result.
    std::vector<uint8_t> bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Needs exactly `count` arguments after the command; any other number throws the synopsis as a
// usage error.
void Expect(const std::vector<std::string>& args, size_t count, const char* synopsis) {
    if (args.size() != count)
        throw BadInput{std::string("usage: ") + synopsis};
}

// One run of one command. The state is loaded at most once per object and shared by the helpers
// below, so changes made through ReaderAt or Data stay in memory until Commit saves them.
class Commands {
public:
    Commands(std::string folder, std::istream& in, std::ostream& out)
        : m_folder(std::move(folder)), m_in(in), m_out(out) {}

    void Run(const std::string& command, const std::vector<std::string>& args) {
        if (command == "init")
            Init(args);
        else if (command == "add")
            Add(args);
        else if (command == "show")
            Show(args);
        else if (command == "attach" || command == "detach")
            Attach(command, args);
        else if (command == "set")
            Set(args);
        else if (command == "write")
            Write(args);
        else if (command == "read")
            Read(args);
        else if (command == "fault")
            SetFault(args);
        else if (command == "journal")
            Journal(args);
        else if (command == "hub")
            SetHub(args);
        else if (command == "replay")
            Replay(args);
        else
            throw BadInput{"unknown command " + command};
    }

private:
    // Only the first call decides how the state is opened; later calls ignore `open`. Init depends
    // on this: its call with Replace is the first State call it makes.
    SimState& State(SimState::Open open = SimState::Open::Load) {
        if (!m_state) {
            m_state = std::make_unique<SimState>(m_folder, open);
            if (!m_state->Ready())
                throw Failure{m_state->Error()};
        }
        return *m_state;
    }

    // Also loads the state, so a folder that cannot be loaded fails here rather than with "no
    // reader".
    size_t ReaderIndex(const std::string& text) {
        std::optional<uint32_t> index = ParseNumber(text);
        if (!index || !State().HasReader(*index))
            throw BadInput{"no reader " + text};
        return *index;
    }

    static Memory MemoryArg(const std::string& text) {
        std::optional<Memory> memory = ParseMemory(text);
        if (!memory)
            throw BadInput{"unknown memory " + text + " (efuse, eeprom or flash)"};
        return *memory;
    }

    // Saves what the command changed; a save that fails is a Failure, not bad input.
    void Commit() {
        if (!State().Commit())
            throw Failure{State().Error()};
    }

    void Init(const std::vector<std::string>& args) {
        Expect(args, 1, "init PRESET");
        // A new scene: a replay that was running ends with the old one, or the library would go on
        // answering from the recording and never reach the readers set up here.
        if (std::string error; ReplayActive(m_folder) && !StopReplay(m_folder, error))
            throw Failure{error};
        // The station preset gives several readers and "none" an empty list; a single preset gets
        // index 0.
        std::vector<Reader> readers;
        if (args[0] == kStationPreset) {
            readers = StationReaders();
        } else if (const PresetInfo* preset = FindPreset(args[0])) {
            readers.push_back(MakeReader(*preset, 0));
        } else if (args[0] != "none") {
            throw BadInput{"unknown preset " + args[0]};
        }
        std::string error;
        // Replace opens the state without loading what was there before; the reader list is then
        // set whole.
        if (!State(SimState::Open::Replace).ReplaceReaders(std::move(readers), error))
            throw Failure{error};
        Commit();
    }

    // The new reader's index is the current count: with readers 0 and 1, it becomes reader 2.
    void Add(const std::vector<std::string>& args) {
        Expect(args, 1, "add PRESET");
        if (args[0] == kStationPreset || args[0] == "none")
            throw BadInput{"preset " + args[0] + " cannot be added, use init"};
        const PresetInfo* preset = FindPreset(args[0]);
        if (!preset)
            throw BadInput{"unknown preset " + args[0]};
        std::string error;
        if (!State().AddReader(MakeReader(*preset, State().Data().readers.size()), error))
            throw Failure{error};
        Commit();
    }

    // One argument is a recording to print; none lists the readers, with a warning first when a
    // replay is answering in their place.
    void Show(const std::vector<std::string>& args) {
        if (args.size() == 1) {
            ShowRecording(args[0]);
            return;
        }
        Expect(args, 0, "show [RECORDING]");
        if (ReplayActive(m_folder))
            m_out << "replay: the library answers from the recording, not from these readers "
                     "(quillix-sim replay off ends it)\n";
        const std::vector<Reader>& readers = State().Data().readers;
        for (size_t i = 0; i < readers.size(); ++i)
            m_out << ShowLine(i, readers[i]) << '\n';
    }

    void Attach(const std::string& command, const std::vector<std::string>& args) {
        Expect(args, 1, command == "attach" ? "attach N" : "detach N");
        size_t index = ReaderIndex(args[0]);
        if (command == "attach")
            State().Attach(index);
        else
            State().Detach(index);
        Commit();
    }

    // A key of the form status.N or ext.N sets one byte; the other keys set named settings. Each
    // branch checks its own range, then Touch and Commit save the change.
    void Set(const std::vector<std::string>& args) {
        Expect(args, 3, "set N KEY VALUE");
        size_t index = ReaderIndex(args[0]);
        Reader& reader = State().ReaderAt(index);
        const std::string& key = args[1];
        const std::string& value = args[2];
        unsigned byte = 0;
        char tail = 0;
        std::string error;
        // sscanf returns 1 only when nothing follows the number: "status.3" gives 1, while
        // "status.3x" also fills `tail` and gives 2, so it falls through to "unknown key". The
        // byte must also lie within the reader's array.
        if (std::sscanf(key.c_str(), "status.%u%c", &byte, &tail) == 1 && byte < reader.status.size()) {
            reader.status[byte] = static_cast<uint8_t>(Number(value, 0xFF, key));
        } else if (std::sscanf(key.c_str(), "ext.%u%c", &byte, &tail) == 1 && byte < reader.ext.size()) {
            reader.ext[byte] = static_cast<uint8_t>(Number(value, 0xFF, key));
        } else if (key == "efuse-size" || key == "eeprom-size" || key == "flash-size") {
            // The part before '-' ("efuse", "eeprom" or "flash") always parses, because the key
            // was one of these three.
            Memory memory = *ParseMemory(key.substr(0, key.find('-')));
            // EFUSE lengths are 8-bit and EEPROM lengths 16-bit on the library's interface.
            uint32_t max = memory == Memory::Efuse ? 0xFF : memory == Memory::Eeprom ? 0x10000 : 0x10000000;
            if (!State().ResizeMemory(index, memory, Number(value, max, key), error))
                throw Failure{error};
        } else if (key == "reconnect-opens") {
            reader.reconnectOpens = Number(value, 0xFFFFFFFF, key);
        } else if (key == "location-a") {
            reader.locationA = Number(value, 0xFFFFFFFF, key);
        } else if (key == "location-b") {
            reader.locationB = Number(value, 0xFFFFFFFF, key);
        } else if (key == "hub" && reader.bus == Bus::Usb) {
            reader.hub = Number(value, 0xFFFF, key);
        } else if (key == "port" && reader.bus == Bus::Usb) {
            reader.port = Number(value, 0xFF, key);
        } else if (key == "zero-key-reads") {
            // From now on and after each reset.
            reader.zeroKeyReads = reader.zeroKeyLeft = Number(value, 0xFFFFFFFF, key);
        } else if (key == "ldo") {
            reader.ldo = static_cast<uint8_t>(Number(value, 0xFF, key));
        } else if (key.rfind("accept.", 0) == 0) {
            std::string entry = key.substr(7);
            const EntryInfo* info = FindEntry(entry);
            if (!info || (info->flags & kEntryResets) == 0)
                throw BadInput{"not a reset entry: " + entry};
            if (Number(value, 1, key))
                reader.refusedResets.erase(entry);
            else
                reader.refusedResets.insert(entry);
        } else {
            throw BadInput{"unknown key " + key};
        }
        State().Touch();
        Commit();
    }

    // Copies FILE into the memory from offset 0; a shorter file leaves the bytes after it as they
    // were. A file larger than the memory is rejected before anything is written, and an empty
    // file changes nothing.
    void Write(const std::vector<std::string>& args) {
        Expect(args, 3, "write N MEMORY FILE");
        size_t index = ReaderIndex(args[0]);
        Memory memory = MemoryArg(args[1]);
        std::optional<std::vector<uint8_t>> data =
            args[2] == kStandardStream ? ReadStream(m_in) : platform::ReadWholeFile(args[2]);
        if (!data)
            throw BadInput{"cannot read " +
                           std::string(args[2] == kStandardStream ? "standard input" : args[2])};
        uint32_t size = State().ReaderAt(index).MemorySize(memory);
        if (data->size() > size)
            throw BadInput{platform::StrPrintf("%s holds %zu bytes, the %s of reader %zu only %u",
                                               args[2].c_str(), data->size(), MemoryName(memory), index,
                                               size)};
        if (data->empty())
            return;
        if (!State().Chip(index, memory)->Overwrite(0, data->data(), static_cast<uint32_t>(data->size())))
            throw Failure{"cannot write the " + std::string(MemoryName(memory)) + " of reader " + args[0]};
    }

    // Always reads the full MemorySize, so a memory of size 0 gives an empty output without
    // calling the chip.
    void Read(const std::vector<std::string>& args) {
        Expect(args, 3, "read N MEMORY FILE");
        size_t index = ReaderIndex(args[0]);
        Memory memory = MemoryArg(args[1]);
        std::vector<uint8_t> data(State().ReaderAt(index).MemorySize(memory));
        if (!data.empty() &&
            !State().Chip(index, memory)->Read(0, data.data(), static_cast<uint32_t>(data.size())))
            throw Failure{"cannot read the " + std::string(MemoryName(memory)) + " of reader " + args[0]};
        if (args[2] == kStandardStream) {
            m_out.write(reinterpret_cast<const char*>(data.data()),
                        static_cast<std::streamsize>(data.size()));
            if (!m_out)
                throw Failure{"cannot write standard output"};
        } else if (!platform::WriteWholeFile(args[2], data.data(), data.size())) {
            throw Failure{"cannot write " + args[2]};
        }
    }

    // "fault N off" clears every fault of the reader, by passing an empty kind name. A switch kind
    // whose first argument is "off" clears only that kind. Any other kind is parsed from the
    // remaining arguments and set.
    void SetFault(const std::vector<std::string>& args) {
        if (args.size() < 2)
            throw BadInput{"usage: fault N KIND ARGS... | fault N off"};
        size_t index = ReaderIndex(args[0]);
        Reader& reader = State().ReaderAt(index);
        std::vector<std::string> rest(args.begin() + 2, args.end());
        if (args[1] == "off") {
            Expect(rest, 0, "fault N off");
            ClearFaults(reader, "");
        } else {
            const FaultKind* kind = FindFaultKind(args[1]);
            if (!kind)
                throw BadInput{"unknown fault kind " + args[1]};
            Fault fault;
            fault.kind = kind->Name();
            std::string error;
            if (!kind->Parse(rest, fault, error))
                throw BadInput{error};
            if (kind->IsSwitch() && rest[0] == "off")
                ClearFaults(reader, fault.kind);
            else
                sim::SetFault(reader, fault);
        }
        State().Touch();
        Commit();
    }

    // on/off is a setting saved in the state. clear and show work on the journal file directly,
    // but call State() first so that a folder that cannot be loaded is reported. show prints
    // nothing when there is no journal file.
    void Journal(const std::vector<std::string>& args) {
        Expect(args, 1, "journal on|off|clear|show");
        const std::string& action = args[0];
        if (action == "on" || action == "off") {
            State().Data().journal = action == "on";
            State().Touch();
            Commit();
        } else if (action == "clear") {
            State();
            if (!platform::WriteWholeFile(JournalPath(m_folder), "", 0))
                throw Failure{"cannot clear " + JournalPath(m_folder)};
        } else if (action == "show") {
            State();
            std::optional<std::vector<uint8_t>> text = platform::ReadWholeFile(JournalPath(m_folder));
            if (text)
                m_out.write(reinterpret_cast<const char*>(text->data()),
                            static_cast<std::streamsize>(text->size()));
        } else {
            throw BadInput{"usage: journal on|off|clear|show"};
        }
    }

    // Hubs are numbered 1-65535. An unknown hub is added as high-speed with 8 ports before the key
    // is applied: "hub 2 ports 4" with no hubs gives hub 2, high-speed, 4 ports.
    void SetHub(const std::vector<std::string>& args) {
        Expect(args, 3, "hub H KEY VALUE");
        uint32_t number = Number(args[0], 0xFFFF, "hub");
        if (number == 0)
            throw BadInput{"hubs are numbered from 1"};
        const std::string& key = args[1];
        if (key != "high-speed" && key != "ports")
            throw BadInput{"unknown hub key " + key + " (high-speed or ports)"};
        uint32_t value = key == "high-speed" ? Number(args[2], 1, key) : Number(args[2], 0xFF, key);
        std::vector<Hub>& hubs = State().Data().hubs;
        auto it = std::find_if(hubs.begin(), hubs.end(), [&](const Hub& h) { return h.number == number; });
        if (it == hubs.end()) {
            hubs.push_back(Hub{number, true, 8});
            it = hubs.end() - 1;
        }
        if (key == "high-speed")
            it->highSpeed = value != 0;
        else
            it->ports = value;
        State().Touch();
        Commit();
    }

    // One line per call: "#N +Tms NAME(arg, ...) -> 0xRESULT", after the session lines before it.
    void ShowRecording(const std::string& path) {
        std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
        if (!bytes)
            throw BadInput{"cannot read " + path};
        Recording recording;
        std::string error;
        if (!ParseRecording(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                            recording, error))
            throw BadInput{path + ": " + error};
        // sessionsBefore[i] holds the session lines that come before call i. An entry at index
        // calls.size() holds the sessions after the last call, and the loop stops once it has
        // printed them.
        for (size_t i = 0; i < recording.sessionsBefore.size(); ++i) {
            for (const RecordedSession& session : recording.sessionsBefore[i])
                m_out << "session " << session.text << (session.ready ? "" : " (every entry fails)") << '\n';
            if (i == recording.calls.size())
                break;
            const RecordedCall& call = recording.calls[i];
            m_out << platform::StrPrintf("#%llu +%ums ", static_cast<unsigned long long>(call.number),
                                         call.elapsedMs)
                  << JournalLineOf(call) << '\n';
        }
    }

    // --check prints why the replay stopped and the recorded calls not reached, and exits with a
    // Failure when there is either. Starting a replay takes the recording as the last argument,
    // Strict unless --loose comes first; an error in starting it counts as bad input.
    void Replay(const std::vector<std::string>& args) {
        const char* synopsis = "replay [--loose] RECORDING | replay --check | replay off";
        std::string error;
        if (args.size() == 1 && args[0] == "--check") {
            ReplayReport report;
            if (!CheckReplay(m_folder, report, error))
                throw BadInput{error};
            if (!report.stopped.empty())
                m_out << report.stopped << '\n';
            for (const std::string& line : report.remaining)
                m_out << line << '\n';
            if (!report.stopped.empty() || !report.remaining.empty())
                throw Failure{report.stopped.empty() ? platform::StrPrintf("%zu recorded calls were not made",
                                                                           report.remaining.size())
                                                     : std::string("the replay stopped")};
        } else if (args.size() == 1 && args[0] == "off") {
            if (!StopReplay(m_folder, error))
                throw Failure{error};
        } else if (args.size() == 1 || (args.size() == 2 && args[0] == "--loose")) {
            if (!StartReplay(m_folder, args.back(), args.size() == 2 ? ReplayMode::Loose : ReplayMode::Strict,
                             error))
                throw BadInput{error};
            // The journal is what an engineer reads of a replay: it is switched on with it.
            State().Data().journal = true;
            State().Touch();
            Commit();
        } else {
            throw BadInput{std::string("usage: ") + synopsis};
        }
    }

    std::string m_folder;
    std::istream& m_in;
    std::ostream& m_out;
    std::unique_ptr<SimState> m_state;
};

} // namespace

// For example: "0 PRESET BUS attached status=HEX ext=HEX efuse=N eeprom=N flash=N", with the three
// sizes in bytes.
std::string ShowLine(size_t index, const Reader& reader) {
    return platform::StrPrintf(
        "%zu %s %s %s status=%s ext=%s efuse=%u eeprom=%u flash=%u", index, reader.preset.c_str(),
        BusName(reader.bus), reader.attached ? "attached" : "detached",
        HexBytes(reader.status.data(), reader.status.size()).c_str(),
        HexBytes(reader.ext.data(), reader.ext.size()).c_str(), reader.MemorySize(Memory::Efuse),
        reader.MemorySize(Memory::Eeprom), reader.MemorySize(Memory::Flash));
}

// --version counts only when it is the sole argument, and --dir only when it comes first. Help may
// follow --dir. Any exception from the command becomes a "quillix-sim: " message on `err` and a
// nonzero exit status.
int RunControlTool(const std::vector<std::string>& args, const std::string& programFolder, std::istream& in,
                   std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && args[0] == "--version") {
        out << "quillix-sim " << QUILLIX_FILE_VERSION << '\n';
        return kExitOk;
    }
    std::vector<std::string> rest = args;
    std::string folder;
    if (!rest.empty() && rest[0] == "--dir") {
        if (rest.size() < 2 || rest[1].empty()) {
            err << "quillix-sim: --dir needs a folder\n";
            return kExitBadInput;
        }
        folder = rest[1];
        // The folder is kept with a trailing '/', so paths built from it can be appended directly.
        if (folder.back() != '/')
            folder += '/';
        rest.erase(rest.begin(), rest.begin() + 2);
    } else {
        folder = StateFolder(programFolder);
    }
    if (rest.empty()) {
        err << kUsage;
        return kExitBadInput;
    }
    std::string command = rest[0];
    rest.erase(rest.begin());
    if (command == "-h" || command == "--help" || command == "help") {
        out << kUsage << kHelp;
        return kExitOk;
    }
    try {
        // A new Commands for each run, so the state is loaded from the folder afresh every time.
        Commands(folder, in, out).Run(command, rest);
    } catch (const BadInput& bad) {
        err << "quillix-sim: " << bad.message << '\n';
        return kExitBadInput;
    } catch (const Failure& failure) {
        err << "quillix-sim: " << failure.message << '\n';
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "quillix-sim: " << e.what() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace sim
