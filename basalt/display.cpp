/*
 * Finds the millimetre size of one screen pixel. GetDisplayKoeff copies the two overrides under
 * g_hookLock. FindMonitorEdid then picks the EDID block of the first connected, enabled DRM
 * connector, and ComputeDisplayKoeff combines that block with the screen facts, taken from the
 * override or from PrimaryScreenFacts. EdidImageSizeMm and EdidNativeResolution read fixed offsets
 * of the 128-byte base block. Every call reads the folder and the screen afresh; nothing is cached
 * between calls.
 */
#include "basalt/display.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Guards g_drmRoot and g_screen, which the Set...ForTesting hooks write and GetDisplayKoeff reads.
std::mutex g_hookLock;
// Empty means the default /sys/class/drm.
QString g_drmRoot;
// Unset means the primary screen is asked on each call.
std::optional<DisplayScreenFacts> g_screen;

// Read cap for the edid file: the 128-byte base block plus room for 31 extension blocks of 128
// bytes.
constexpr qint64 kMaxEdidBytes = 4096;

// A file that cannot be opened gives an empty array, which callers then compare like any other
// content.
QByteArray ReadSmallFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(limit);
}

// Reads byte i as 0..255; without the cast, bytes from 0x80 up would be negative and spoil the
// shifts. Callers check for 128 bytes first, and the highest index read is 122.
inline int Byte(const QByteArray& b, int i)
{
    return static_cast<unsigned char>(b[i]);
}

} // namespace

bool EdidImageSizeMm(const QByteArray& edid, int& widthMm, int& heightMm)
{
    widthMm = heightMm = 0;
    if (edid.size() < 128) return false;
    for (int i = 0; i < 4; ++i) {
        const int d = 54 + 18 * i;
        if (Byte(edid, d) == 0 && Byte(edid, d + 1) == 0) continue;  // not a timing
        // The size is split: low 8 bits in bytes 12 and 13, high nibbles in byte 14 (upper for
        // width, lower for height). E.g. 88, 40 and 0x21 give 2*256+88 = 600 by 1*256+40 = 296 mm.
        widthMm = (Byte(edid, d + 14) >> 4) * 256 + Byte(edid, d + 12);
        heightMm = (Byte(edid, d + 14) & 0x0F) * 256 + Byte(edid, d + 13);
        break;
    }
    // Bytes 21 and 22 are centimetres and may both be 0; true is still returned, so callers must
    // check the values.
    if (widthMm == 0 || heightMm == 0) {
        widthMm = Byte(edid, 21) * 10;
        heightMm = Byte(edid, 22) * 10;
    }
    return true;
}

bool EdidNativeResolution(const QByteArray& edid, int& widthPx, int& heightPx)
{
    widthPx = heightPx = 0;
    if (edid.size() < 128) return false;
    for (int i = 0; i < 4; ++i) {
        const int d = 54 + 18 * i;
        if (Byte(edid, d) == 0 && Byte(edid, d + 1) == 0) continue;
        // Active pixels: low 8 bits in bytes 2 and 5, high nibble in the upper half of bytes 4 and
        // 7. E.g. 0x80 with nibble 7 gives 7*256+128 = 1920, and 0x38 with nibble 4 gives 4*256+56
        // = 1080.
        widthPx = Byte(edid, d + 2) + ((Byte(edid, d + 4) >> 4) << 8);
        heightPx = Byte(edid, d + 5) + ((Byte(edid, d + 7) >> 4) << 8);
        // Only the first timing descriptor counts; a zero there gives false without trying the
        // others.
        return widthPx > 0 && heightPx > 0;
    }
    return false;
}

QByteArray FindMonitorEdid(const QString& drmRoot)
{
    // Connectors are "card<N>-<name>" (card0-HDMI-A-1, card1-eDP-1); the
    // kernel orders them by card, then by connector id.
    static const QRegularExpression kConnector(QStringLiteral("^card(\\d+)-(.+)$"));
    struct Connector {
        int card;
        long id;
        QString name;
    };
    std::vector<Connector> connectors;
    const QDir dir(drmRoot);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QRegularExpressionMatch m = kConnector.match(name);
        if (!m.hasMatch()) continue;
        bool ok = false;
        // An unreadable or non-numeric id becomes 0x7FFFFFFF, so such connectors sort after those
        // of the same card with a smaller id; the name breaks any remaining tie.
        long id = QString::fromLatin1(ReadSmallFile(dir.filePath(name + "/connector_id"), 32)).trimmed().toLong(&ok);
        connectors.push_back({m.captured(1).toInt(), ok ? id : 0x7FFFFFFFL, name});
    }
    std::sort(connectors.begin(), connectors.end(), [](const Connector& a, const Connector& b) {
        if (a.card != b.card) return a.card < b.card;
        if (a.id != b.id) return a.id < b.id;
        return a.name < b.name;
    });
    // The first connector that is both connected and enabled decides; its edid is returned even
    // when empty, with no further search.
    for (const Connector& c : connectors) {
        const QString base = dir.filePath(c.name) + QLatin1Char('/');
        if (ReadSmallFile(base + "status", 64).trimmed() != "connected") continue;
        if (ReadSmallFile(base + "enabled", 64).trimmed() != "enabled") continue;
        return ReadSmallFile(base + "edid", kMaxEdidBytes);
    }
    return {};
}

void ComputeDisplayKoeff(const QByteArray& edid, const DisplayScreenFacts& screen, double& mmX, double& mmY)
{
    mmX = mmY = 0.0;
    int pxW = screen.widthPx, pxH = screen.heightPx;
    double w = 0.0, h = 0.0;
    int ew = 0, eh = 0;
    if (EdidImageSizeMm(edid, ew, eh) && ew > 0 && eh > 0) {
        w = ew;
        h = eh;
        // Without a screen to ask, the monitor's native mode is the desktop.
        if (pxW <= 0 || pxH <= 0) EdidNativeResolution(edid, pxW, pxH);
    } else {
        // Without usable EDID sizes, the window system's millimetres are used, and either may be
        // 0, which leads to the DPI fallback below.
        w = screen.physicalWidthMm;
        h = screen.physicalHeightMm;
        pxW = screen.widthPx;
        pxH = screen.heightPx;
    }
    if (w > 0.0 && h > 0.0 && pxW > 0 && pxH > 0) {
        mmX = w / pxW;
        mmY = h / pxH;
        // E.g. 265 and 266 mm over 1000 px give 0.265 and 0.266; the ratio is off by about 0.0038,
        // under 0.01, so both become 0.265.
        if (std::fabs(mmX / mmY - 1.0) < 0.01) mmY = mmX;
        return;
    }
    // Last resort: 25.4 mm per inch over the logical DPI, or over 96 when that is not positive,
    // which gives about 0.2646 mm.
    mmX = 25.4 / (screen.logicalDpiX > 0.0 ? screen.logicalDpiX : 96.0);
    mmY = 25.4 / (screen.logicalDpiY > 0.0 ? screen.logicalDpiY : 96.0);
}

DisplayScreenFacts PrimaryScreenFacts()
{
    DisplayScreenFacts facts;
    // primaryScreen needs a QGuiApplication; with no application, or a plain QCoreApplication, the
    // defaults of 0 px and 96 DPI are returned.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return facts;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return facts;
    facts.widthPx = screen->geometry().width();
    facts.heightPx = screen->geometry().height();
    facts.physicalWidthMm = screen->physicalSize().width();
    facts.physicalHeightMm = screen->physicalSize().height();
    facts.logicalDpiX = screen->logicalDotsPerInchX();
    facts.logicalDpiY = screen->logicalDotsPerInchY();
    return facts;
}

void GetDisplayKoeff(double& mmPerPixelX, double& mmPerPixelY)
{
    QString root;
    std::optional<DisplayScreenFacts> screen;
    {
        // Only the copy is under the lock; the sysfs reads and the screen query run outside it.
        std::lock_guard<std::mutex> guard(g_hookLock);
        root = g_drmRoot;
        screen = g_screen;
    }
    if (root.isEmpty()) root = QStringLiteral("/sys/class/drm");
    const QByteArray edid = FindMonitorEdid(root);
    // The pixel counts always come from these facts, so a screen override also applies when EDID
    // sizes are used.
    ComputeDisplayKoeff(edid, screen ? *screen : PrimaryScreenFacts(), mmPerPixelX, mmPerPixelY);
}

void SetDisplayDrmRootForTesting(const QString& root)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_drmRoot = root;
}

void SetDisplayScreenForTesting(const DisplayScreenFacts* screen)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    // The facts are copied, so the pointer need not outlive the call.
    if (screen)
        g_screen = *screen;
    else
        g_screen.reset();
}
