// What a walk over one object file learns (the number of points and of lines
// and their bounds), remembered between opens of a database.
//
// A shapefile carries its count and extent in its header; an object file
// does not, so the first ogrinfo -so or QGIS open of a large database reads
// every coordinate. The summaries are kept in the user's cache folder
// ($XDG_CACHE_HOME/zent6/gdal, else ~/.cache/zent6/gdal), one small file per
// database folder and КВС entry, never beside the data. An entry is used only
// for the same file with the same contents: device, inode, size, modification
// and change times to the nanosecond (the change time cannot be set back by
// any program). A file modified within the last two seconds is not
// remembered, since a second change within the same clock tick could keep
// its times. The GDAL configuration option ZENT6_SUMMARY_CACHE=NO turns the
// cache off; a cache that cannot be read or written is simply not used.
//
// The cache is trusted only as the user's own: the folders zent6 and gdal
// must belong to the user (a group's write bit on them is taken away) and
// neither may be a link, and each cache file must belong to the user and be
// writable by nobody else; otherwise (a cache home in a shared folder where
// another user planted files or links) the cache is not used, and nothing
// of another user's found there is changed.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zent6gdal {

// The count and bounds of one kind of object, in stored coordinate order
// (lo[0], hi[0]: the first stored coordinate).
struct KindSummary {
    std::int64_t count = 0;
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};
    bool operator==(const KindSummary&) const = default;
};

struct FileSummary {
    KindSummary points, lines;
    bool operator==(const FileSummary&) const = default;
};

// What identifies the contents of a file between two runs.
struct ContentStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const ContentStamp&) const = default;
};
ContentStamp ContentStampOf(const struct stat& st);

class SummaryCache {
public:
    // The cache of one КВС entry of the database folder; empty when the
    // cache is turned off or holds nothing for it yet.
    SummaryCache(const std::string& databaseFolder, const std::string& kvsNumber);

    bool enabled() const { return !file_.empty(); }
    // The remembered summary of the object file (by its name in the
    // folder), when the stamp is the one it was remembered with.
    const FileSummary* Find(const std::string& fileName, const ContentStamp& stamp) const;
    // Remembers a file's summary when its stamp is old enough to trust
    // (nowNs: the time taken before the file was read).
    void Store(const std::string& fileName, const ContentStamp& stamp, const FileSummary& summary,
               std::int64_t nowNs);
    // Forgets every file not named (files gone from the entry since).
    void KeepOnly(const std::vector<std::string>& fileNames);
    // Writes the cache file when something was stored (whole, then renamed
    // over the old one). False when it could not be written.
    bool Save();

private:
    // The cache file of an entry of a folder (its real path), or "" when
    // the cache is off or there is no cache folder.
    static std::string CacheFileFor(const std::string& realFolder, const std::string& kvsNumber);

    struct Entry {
        ContentStamp stamp;
        FileSummary summary;
    };
    std::string folder_, kvs_, file_;
    std::map<std::string, Entry> entries_;
    bool changed_ = false;
};

}  // namespace zent6gdal
