// The help engine's one family of results. Every engine call that can fail
// gives one of these; the caller decides what the user sees (qsview's main
// and the display loop speak in message boxes, the public interface in
// QS_ codes).
#pragma once

namespace qs {

enum class help_result {
    ok,
    cannot_open,    // the help file cannot be opened, or its path is too long
    damaged,        // the file is damaged: its topic index is cut short, or a topic
                    // is cut short by the end of the file or lies outside it (the
                    // display shows what could be read and goes on)
    broken,         // a topic's code stream is broken: the display ended at once
    no_memory,      // memory could not be had: the call did without it (the
                    // display said so in a message box and went on) or did nothing
    no_zone_memory, // no memory for a hot zone: "Memory Allocation Error" was
                    // shown and the display ended at once
    no_file,        // no help file is open: "No Help File" was shown
    no_topic,       // neither the topic nor _DEFAULT: "No Help Text" was shown
    no_terminal,    // the terminal stopped serving (hung up): the display ended at once
};

} // namespace qs
