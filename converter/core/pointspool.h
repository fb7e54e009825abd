#pragma once
// The point objects the line pass meets, kept for the point pass so that it
// does not read every object file a second time. They are kept in an
// anonymous file in the point target's folder (it has no name and goes when
// it is closed, however the process ends). Without one (a file system that
// cannot make it, a full disk) the point pass reads the object files as it
// always could.
#include "converter/core/objectfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zent6 {

struct SpooledPoint {
    std::uint64_t offset = 0;  // of the object's record in its file
    ObjectRecord object;
    double x = 0, y = 0;
};

class PointSpool {
public:
    PointSpool() = default;
    ~PointSpool();
    PointSpool(const PointSpool&) = delete;
    PointSpool& operator=(const PointSpool&) = delete;

    // Makes the anonymous file in `folder`; false when it cannot be made
    // (nothing is kept then).
    bool Open(const std::string& folder);
    void Close();

    // The line pass: one BeginFile for every object file it takes up, in
    // order (also for one it cannot open), the file's points, then EndFile:
    // `whole` when it read the file to its end.
    void BeginFile(const std::string& path);
    void Add(std::uint64_t offset, const ObjectRecord& object, double x, double y);
    void EndFile(std::uint64_t fileSize, bool whole);

    struct File {
        std::string path;
        std::uint64_t size = 0;          // of the object file
        std::uint64_t begin = 0, end = 0;  // its points in the spool
        bool whole = false;
    };
    // The point pass's `index`-th object file, when the line pass took up
    // the same file at that place and kept all of its points; else null.
    const File* Find(std::size_t index, const std::string& path);

    // The points of a file, one by one.
    class Reader {
    public:
        Reader(int fd, const File& file) : fd_(fd), at_(file.begin), end_(file.end) {}
        bool Next(SpooledPoint& point);
        bool Failed() const { return failed_; }
        std::uint64_t Offset() const { return lastOffset_; }

    private:
        int fd_;
        std::uint64_t at_, end_;
        std::vector<SpooledPoint> buffer_;
        std::size_t next_ = 0;
        bool failed_ = false;
        std::uint64_t lastOffset_ = 0;
    };
    Reader Read(const File& file) { return Reader(fd_, file); }

private:
    bool Flush();

    int fd_ = -1;
    bool failed_ = false;  // a write failed: nothing more is kept
    std::uint64_t written_ = 0;
    std::vector<SpooledPoint> pending_;
    std::vector<File> files_;
};

} // namespace zent6
