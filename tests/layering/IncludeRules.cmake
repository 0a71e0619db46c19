# Which part of the code may include which: one row per layer. FILES are path prefixes from the
# repository root (the longest prefix that matches names a file's layer, so a row may take single files
# out of a folder); MAY_INCLUDE lists the layers this one builds on, together with everything those
# build on; QT allows Qt's headers. A file that no row holds fails the check: a new folder gets a row.
# Checked by CheckIncludes.cmake, which the test suite runs.

# The operating-system layer: no project includes at all.
quillix_layer(platform FILES platform/)
# The interface of the reader-access library: what the tool calls and what the simulator exports.
quillix_layer(readerlib FILES readerlib/ MAY_INCLUDE platform)
# Configuration files, image fields and codecs, the trace log, the message texts and the result codes.
quillix_layer(model FILES model/ MAY_INCLUDE platform)
# The operation history's records and database: nothing of the tool.
quillix_layer(history FILES history/ MAY_INCLUDE platform)
# The result channel the device operations post into (dialog interface, broadcast, message ids,
# cancel flag, dialog hooks, history notes) and the command-line grammar.
quillix_layer(core FILES core/ MAY_INCLUDE model history)
# Device-type classes, flows and the reader session; one folder per memory family.
quillix_layer(device FILES device/ MAY_INCLUDE core readerlib)
# The worker thread, the recorded-operation runner, the history's recording, the backups and the
# command-line executor: they run and read the device-type object.
quillix_layer(worker FILES worker/ MAY_INCLUDE device)
# quillix-history: the history and the settings the tool records by.
quillix_layer(history-tool FILES tools/history/ MAY_INCLUDE history model)
# The dialogs' decisions without Qt.
quillix_layer(view FILES view/ MAY_INCLUDE device)
# The program: start-up, the dialog module's loader, exit statuses, main().
quillix_layer(app FILES app/ MAY_INCLUDE worker)
# The Qt dialogs.
quillix_layer(ui FILES ui/ MAY_INCLUDE app view QT)
# quillix-image: the offline image tool, on the device-type objects and the dialogs' rules.
quillix_layer(image-tool FILES tools/image/ MAY_INCLUDE app view)
# The simulated reader library and its tools: only the library's interface from the tool's side.
quillix_layer(sim FILES sim/ MAY_INCLUDE readerlib model)
# The recording reader library: the library's interface and the operating-system layer, nothing else.
quillix_layer(recorder FILES recorder/ MAY_INCLUDE readerlib)

# Tests, benchmarks and fuzzers build on everything but the dialogs; only the dialog tests use Qt.
quillix_layer(tests FILES tests/ bench/ fuzz/ MAY_INCLUDE app view sim recorder image-tool history-tool)
quillix_layer(ui-tests FILES tests/ui/ MAY_INCLUDE tests ui QT)
