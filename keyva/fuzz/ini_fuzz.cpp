// libFuzzer target for the INI loader: any bytes are loaded as a settings
// file, queried, changed with text that the format can carry, saved, loaded
// again and compared. A difference between the saved and the re-loaded model
// aborts the run like a crash.
#include "keyva/MyKeyva.h"
#include "tests/support/fuzz_workfolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& WorkFolder()
{
    static const std::string folder = fuzzsupport::WorkFolder("ini_fuzz");
    return folder;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

// Sections and keys as they would be saved, each text with its length; a
// missing key list and an empty one look the same on disk.
std::string Dump(const CMyKeyva& m)
{
    std::string out;
    auto put = [&](char tag, const std::string& s) {
        out += tag;
        out += std::to_string(s.size());
        out += ':';
        out += s;
    };
    for (const CMyKeyvaSect& s : *m.sections) {
        put('S', s.name);
        if (s.keys)
            for (const CMyKeyvaKey& k : *s.keys) {
                put('K', k.name);
                put('V', k.value);
            }
    }
    return out;
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// A line the loader reads back as the same key: short enough for one piece.
bool FitsOneLine(const std::string& name, const std::string& value)
{
    return name.size() + 1 + value.size() <= 32000;
}

void Query(CMyKeyva& m)
{
    std::size_t sections = 0;
    for (CMyKeyvaSect& s : *m.sections) {
        if (++sections > 64) break;
        const char* S = s.name.c_str();
        bool firstOfName = true;
        for (CMyKeyvaSect& t : *m.sections) {
            if (&t == &s) break;
            if (t.name == s.name) firstOfName = false;
        }
        int n = -1;
        int had = m.GetArraySize(S, "", n);
        Check(had == (s.keys ? 1 : 0) || HasNul(s.name) || !firstOfName, "GetArraySize result");
        if (!s.keys) continue;
        std::size_t keys = 0;
        for (CMyKeyvaKey& k : *s.keys) {
            if (++keys > 64) break;
            const char* K = k.name.c_str();
            std::string v;
            int found = m.GetValue(S, K, v);
            if (firstOfName && !HasNul(s.name) && !HasNul(k.name)) Check(found == 1, "key not found");
            double d;
            float f;
            int i;
            m.GetValue(S, K, d);
            m.GetValue(S, K, f);
            m.GetValue(S, K, i);
            if (m.GetArraySize(S, K, n)) {
                std::vector<std::string> raw(static_cast<std::size_t>(n));
                m.GetArray(S, K, raw.data());
                std::vector<std::string> vec;
                m.GetArray(S, K, vec);
                Check(vec == raw, "array forms differ");
            }
            if (m.GetIndexArraySize(S, K, n)) {
                Check(n >= 0 && n <= 0x4000, "index array size");
                std::vector<std::string> idx(static_cast<std::size_t>(n));
                m.GetIndexArray(S, K, idx.data());
            }
        }
    }
}

// Changes made with names and values the file already holds, or with plain
// ones, so that all of them survive a save.
void Change(CMyKeyva& m, uint8_t choice)
{
    if (m.IsEmpty()) {
        m.SetValue("Fuzz", "k", 2.5);
        return;
    }
    CMyKeyvaSect& first = m.sections->front();
    const std::string S = first.name;  // names of loaded sections survive
    if (HasNul(S)) return;
    std::string K, V;
    if (first.keys && !first.keys->empty()) {
        K = first.keys->back().name;
        V = first.keys->back().value;
    }
    const bool useKey = !K.empty() && !HasNul(K) && FitsOneLine(K, "-2147483648");
    const bool useValue = V.size() < 1000;

    switch (choice % 8) {
    case 0:
        if (useKey) m.SetValue(S.c_str(), K.c_str(), static_cast<int>(choice) - 128);
        m.SetValue(S.c_str(), "F", 0.1f);
        break;
    case 1:
        if (useValue) {
            std::vector<std::string> values = {V, "a", V};
            m.SetArray(S.c_str(), "Arr", values, choice & 8);
        }
        break;
    case 2: {
        std::string values[3] = {"x", useValue ? V : "y", "z"};
        m.SetIndexArray(S.c_str(), "Item", 3, values);
        m.DeleteIndexArray(S.c_str(), (choice & 8) ? "Item" : "Other");
        break;
    }
    case 3:
        if (useKey) m.DeleteKey(S.c_str(), K.c_str());
        break;
    case 4: {
        m.DeleteSection(S.c_str());
        break;
    }
    case 5: {
        CMyKeyvaSect copy(first);  // copies own their keys
        copy.AddValue("Copy", "1");
        m.sections->push_back(copy);
        break;
    }
    case 6:
        m.SetValue(S.c_str(), "D", -1e300);
        break;
    default:
        m.DeleteAll();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = WorkFolder() + "/in.ini";
    const std::string out = WorkFolder() + "/out.ini";
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        Check(f != nullptr, "cannot write the input file");
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    CMyKeyva model(in.c_str());
    Query(model);
    Change(model, size ? data[size / 2] : 0);
    Query(model);

    Check(model.Save(out.c_str()) == 1, "Save failed");
    CMyKeyva again(out.c_str());
    Check(Dump(again) == Dump(model), "the saved file loads differently");

    // Saving the re-loaded model gives the same bytes.
    Check(again.Save(in.c_str()) == 1, "second Save failed");
    std::FILE* a = std::fopen(in.c_str(), "rb");
    std::FILE* b = std::fopen(out.c_str(), "rb");
    Check(a && b, "cannot read the saved files");
    int ca, cb;
    do {
        ca = std::fgetc(a);
        cb = std::fgetc(b);
        Check(ca == cb, "second save differs");
    } while (ca != EOF);
    std::fclose(a);
    std::fclose(b);
    return 0;
}
