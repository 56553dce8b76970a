#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tavik {

// Where this run keeps its session journal: the folder, or none when the journal is off, and
// the file of the session being recorded now (empty before the journal starts).
struct JournalLocation {
    std::optional<QString> folder;
    std::function<QString()> currentFile;
};

}  // namespace tavik
