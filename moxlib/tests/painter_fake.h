/*
 * FakeBuild stands in for the engine behind CGLYBuild, so the inherited drawing methods can run on
 * data a test builds by hand. AddSymbol stores layer records in one flat list and groups their
 * handles by symbol. AddSign maps a catalogue index to a code, and a code to its type text, symbol
 * and composite record. The overridden queries answer from these tables and give 0 or empty for
 * any unknown index, code or handle. The Read methods copy a stored record out. Canvas, LitInRow
 * and CountColour create and inspect the Qt images the pixel tests compare.
 */
#pragma once
// A painter over an in-memory library: symbols with layers given as drawing
// records, so the pixel rules can be checked without the engine.
#include "moxlib/CGLYBuild.h"

#include <QImage>
#include <QPainter>

#include <map>
#include <set>
#include <variant>
#include <vector>

namespace painter_test {

using moxlib::GlyHandle;

class FakeBuild : public CGLYBuild {
public:
    FakeBuild() : CGLYBuild(NoEngine{}) {}

    using Layer = std::variant<tagLINEDATA, tagAREADATA, tagMARKERDATA>;

    // A symbol with these layers; returns its handle (never 0).
    GlyHandle AddSymbol(std::vector<Layer> layers, GlyHandle penMarker = 0)
    {
        // A layer's handle is its position in layers_ counted from 1, so layer handles never
        // repeat across symbols. For example, a first symbol with two layers gets layer handles 1
        // and 2, and the next symbol's first layer gets 3.
        std::vector<GlyHandle> handles;
        for (Layer& l : layers) {
            layers_.push_back(std::move(l));
            // The pen marker is stored once for every layer of this symbol, at the same position
            // as the layer.
            penMarkers_.push_back(penMarker);
            handles.push_back(GlyHandle(layers_.size()));
        }
        symbols_.push_back(std::move(handles));
        // Symbol handles are positions in symbols_ counted from 1, numbered apart from layer
        // handles. A symbol with no layers still gets a handle, and Layers reports 0 for it.
        return GlyHandle(symbols_.size());
    }
    // A sign of the catalogue: its code, type text and symbol.
    void AddSign(int index, int code, std::string type, GlyHandle symbol, tagCOMPOSITEDATA composite = {})
    {
        // Adding the same index or code again replaces the earlier entry.
        items_[index] = code;
        signs_[code] = {std::move(type), symbol, composite};
    }

protected:
    // The count() check comes first because map::operator[] would insert a default entry for an
    // unknown key.
    int ItemId(int index) override { return items_.count(index) ? items_[index] : 0; }
    std::string SymbolType(int code) override { return signs_.count(code) ? signs_[code].type : std::string(); }
    GlyHandle Symbol(int code) override { return signs_.count(code) ? signs_[code].symbol : 0; }
    int Layers(GlyHandle symbol) override
    {
        return symbol >= 1 && symbol <= symbols_.size() ? int(symbols_[symbol - 1].size()) : 0;
    }
    GlyHandle SymbolLayer(GlyHandle symbol, int n) override
    {
        if (symbol < 1 || symbol > symbols_.size()) return 0;
        const auto& l = symbols_[symbol - 1];
        // n counts from 1; 0 or a number past the last layer gives 0.
        return n >= 1 && n <= int(l.size()) ? l[n - 1] : 0;
    }
    GlyHandle PenMarker(GlyHandle layer) override
    {
        // Indexed by layer handle, not by symbol handle.
        return layer >= 1 && layer <= penMarkers_.size() ? penMarkers_[layer - 1] : 0;
    }

public:
    void ReadLine(GlyHandle layer, tagLINEDATA& d) override { d = get<tagLINEDATA>(layer); }
    void ReadArea(GlyHandle layer, tagAREADATA& a) override { a = get<tagAREADATA>(layer); }
    void ReadMarker(GlyHandle layer, tagMARKERDATA& m) override { m = get<tagMARKERDATA>(layer); }
    void ReadComposite(int code, tagCOMPOSITEDATA& k) override
    {
        k = signs_.count(code) ? signs_[code].composite : tagCOMPOSITEDATA{};
    }

private:
    // A handle out of range, or a stored record of another kind (area data asked of a line layer),
    // gives a value-initialised T.
    template <class T>
    T get(GlyHandle layer)
    {
        if (layer >= 1 && layer <= layers_.size())
            if (const T* t = std::get_if<T>(&layers_[layer - 1])) return *t;
        return T{};
    }
    struct Sign {
        std::string type;
        GlyHandle symbol = 0;
        tagCOMPOSITEDATA composite;
    };
    std::vector<Layer> layers_;
    std::vector<GlyHandle> penMarkers_;
    std::vector<std::vector<GlyHandle>> symbols_;
    std::map<int, int> items_;
    std::map<int, Sign> signs_;
};

inline QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The x positions in row y whose colour is `c`.
inline std::set<int> LitInRow(const QImage& image, int y, QColor c)
{
    std::set<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == c) xs.insert(x);
    return xs;
}

// A default QRect is null and means the whole image. The loops include bottom() and right(), so
// both edges of the rectangle are counted.
inline int CountColour(const QImage& image, QColor c, QRect area = {})
{
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == c) ++n;
    return n;
}

} // namespace painter_test
