#pragma once
// What the program writes in a project folder (of the analyser, route,
// run-up and octave modules, on the instrument and on the data disc): the
// rule by which its clean-ups tell a project's own files from a user's.

namespace k7700
{

class OwnEntries;

// The script with its previous, damaged and unfinished versions, the
// extension data, the summary, the lock, the references, the clearing log,
// the readable listing, the disc markers ("script.kr7", "script.qlx",
// "error.kr7"); the folders of measured data ("data", "images", "records")
// and of kept data ("ref", "borders", "notices"), whose content is all the
// program's; and a trend sub-project (a folder holding a "script" file),
// judged by the same rule.
const OwnEntries& project_entries();

} // namespace k7700
