#pragma once
// Hex text of a record: a derived class hands out its data block, and the
// base writes it as two lower-case hex digits per byte, in memory order, and
// reads such text back.
//
//   struct Colour : CHexStringBase {
//       unsigned char rgb[3] = {};
//       std::size_t GetDataSize() const override { return sizeof rgb; }
//       void ResetData() override { std::memset(rgb, 0, sizeof rgb); }
//       const unsigned char* DataBlock() const override { return rgb; }
//   };
#include <cstddef>
#include <string>

class CHexStringBase {
public:
    virtual ~CHexStringBase();
    virtual void ToString(std::string& out) const;
    // False, after ResetData(), when the text is not exactly two characters
    // per byte; false, with the bytes before the bad pair already written,
    // at the first pair that is not hex (either case).
    virtual bool FromString(const std::string& text);
    virtual std::size_t GetDataSize() const = 0;
    virtual void ResetData() = 0;

protected:
    CHexStringBase() = default;
    CHexStringBase(const CHexStringBase&) = default;
    CHexStringBase& operator=(const CHexStringBase&) = default;

    // The data block: GetDataSize() bytes.
    virtual const unsigned char* DataBlock() const = 0;
    unsigned char* MutableDataBlock() { return const_cast<unsigned char*>(DataBlock()); }
};
