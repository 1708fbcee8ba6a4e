// Makes the input window's background picture "inputbackground.bmp": a
// small dark tile, repeated by the chart from its top-left corner, with a
// faint line along its top and left edges so that the tiling reads as a
// quiet measuring grid. Dark and low in contrast so that the lime trace
// (0, 255, 0) stays the brightest thing in the window.
//
// Usage: tavro-make-input-background <output file>
// Writes an uncompressed 24-bit Windows bitmap (bottom-up rows).
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int kTile = 32;  // pixels each way
constexpr std::array<std::uint8_t, 3> kField = {16, 22, 26};  // R, G, B
constexpr std::array<std::uint8_t, 3> kGrid = {30, 46, 52};

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The colour of tile pixel (x, y), y counted from the top.
std::array<std::uint8_t, 3> Pixel(int x, int y) { return (x == 0 || y == 0) ? kGrid : kField; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tavro-make-input-background <output.bmp>\n";
    return 2;
  }
  const std::uint32_t rowBytes = (kTile * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * kTile;
  std::vector<std::uint8_t> bmp;
  // File header.
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, 14 + 40 + imageBytes);
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  // Info header (BITMAPINFOHEADER).
  Put32(bmp, 40);
  Put32(bmp, kTile);
  Put32(bmp, kTile);  // positive: bottom-up
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);  // no compression
  Put32(bmp, imageBytes);
  Put32(bmp, 2835);  // 72 dpi
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  for (int row = kTile - 1; row >= 0; --row) {
    for (int x = 0; x < kTile; ++x) {
      const auto c = Pixel(x, row);
      bmp.push_back(c[2]);  // stored as B, G, R
      bmp.push_back(c[1]);
      bmp.push_back(c[0]);
    }
    for (std::uint32_t pad = kTile * 3; pad < rowBytes; ++pad) bmp.push_back(0);
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  if (!out) {
    std::cerr << "tavro-make-input-background: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
