#pragma once
// Before a run appends to an existing shapefile: are its ".shp", ".shx" and
// ".dbf" in step with each other? Appending to files that already disagree
// would attach the new rows to the wrong shapes.
#include <string>

namespace zent6 {

// Checks folder + name + ".shp"/".shx"/".dbf": the length in the ".shp"
// header equals the file's size; the ".shx" is as long as its header says
// and its last entry ends where the ".shp" ends (so it indexes every
// record); the ".dbf" exists, its size matches its header, and it holds one
// record per shape. Only headers are read. True when they agree; false with
// `problem` (UTF-8, one sentence naming the file) otherwise. A missing
// ".shp" with a ".dbf" of rows is a problem too (rows without shapes).
bool CheckTripleInStep(const std::string& folder, const std::string& name, std::string& problem);

} // namespace zent6
