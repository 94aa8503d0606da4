#pragma once

// Files the viewer tests open, made at test time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures/FileTree.h"

namespace viewertest {

// A PDF document of one page per colour, each page 200 x 200 points filled with its
// colour ("1 0 0" is red), with its cross-reference table at the right offsets.
inline std::string pdfOfColouredPages(const std::vector<std::string>& colours) {
  std::vector<std::string> objects;
  std::string kids;
  for (std::size_t page = 0; page < colours.size(); ++page) {
    kids += std::to_string(3 + 2 * page) + " 0 R ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(colours.size()) + " >>");
  for (std::size_t page = 0; page < colours.size(); ++page) {
    const std::string content = colours[page] + " rg 0 0 200 200 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                      std::to_string(4 + 2 * page) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const std::size_t table = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
  return pdf;
}

// Runs a shell command that makes a fixture, failing the test when it does not succeed.
inline void makeWith(const std::string& command) { EXPECT_EQ(std::system(command.c_str()), 0) << command; }

// A picture `width` x `height` of one colour (an ffmpeg colour name), at `path`.
inline void makePicture(const std::string& path, const std::string& colour, int width, int height) {
  makeWith("ffmpeg -v error -y -f lavfi -i color=" + colour + ":s=" + std::to_string(width) + "x" +
           std::to_string(height) + " -frames:v 1 '" + path + "'");
}

// A PNG file of nothing but a header that declares 100 000 x 100 000 pixels: decoding it
// would need 40 GB.
inline void makeGiantPngHeader(const std::string& path) {
  makeWith("python3 -c \"import struct,zlib,sys\n"
           "ihdr=struct.pack('>IIBBBBB',100000,100000,8,6,0,0,0)\n"
           "chunk=struct.pack('>I',13)+b'IHDR'+ihdr+struct.pack('>I',zlib.crc32(b'IHDR'+ihdr))\n"
           "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk)\" '" + path + "'");
}

// A clip of `seconds`: red for the first half, blue for the second, with a 440 Hz tone.
inline void makeRedThenBlueClip(const std::string& path, int seconds) {
  const std::string half = std::to_string(seconds / 2.0);
  makeWith("ffmpeg -v error -y -f lavfi -i color=red:s=64x48:d=" + half + " -f lavfi -i color=blue:s=64x48:d=" +
           half + " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
           " -filter_complex '[0:v][1:v]concat=n=2:v=1[v]' -map '[v]' -map 2:a -pix_fmt yuv420p -shortest '" + path +
           "'");
}

}  // namespace viewertest
