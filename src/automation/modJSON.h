#pragma once
// The results text of the last comparison and the saved-comparisons list
// document of /ListSavedComps.
#include <QString>

extern QString gstrResultsJson;  // "results" object of the last comparison, or empty

// Builds the list of saved comparisons from "qvx_comps.ini" (gstrIniComps),
// read as the replay reads it (ReadSavedComps): an entry that cannot be run is
// left out with a BAD_SAVED_COMP warning. Returns the results text, or an
// empty text with the reason in pstrError. A file it cannot read ends the run
// (ENGINE_ERROR).
QString BuildSavedCompsJson(QString& pstrError);
// Writes the list as the document's results to gstrJsonOut; when there is no
// list, records ENGINE_ERROR, writes the document and ends the run.
void ListSavedComps();

// The same for a given file, for callers and tests that do not go through the
// start-up folders.
QString BuildSavedCompsJsonFromFile(const QString& pstrIniPath, QString& pstrError);
void ListSavedCompsFromFile(const QString& pstrIniPath);
