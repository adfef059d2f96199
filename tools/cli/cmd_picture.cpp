// tomebox-cli picture TITLE N OUT.png: the image picture file N chooses for a device.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <memory>

#include "cli/command.h"
#include "cli/open_title.h"
#include "cli/layout_device.h"
#include "platform/bitmap.h"
#include "platform/device.h"
#include "tomebox/diagnostics.h"

#ifdef TOMEBOX_CLI_QT
#include <QImage>
#include <QString>
#endif

namespace tb::cli {
namespace {

// Opaque RGBA, top row first; monochrome bitmaps in black on white.
bool WritePng(const platform::Bitmap& bitmap, const std::string& path) {
#ifdef TOMEBOX_CLI_QT
  // RGBA8888 fixes the byte order in memory as red, green, blue, alpha on every platform, which is
  // what allows the plain byte writes below.
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGBA8888);
  for (int y = 0; y < bitmap.height; ++y) {
    // Pixel x starts at byte x * 4 of its row, so pixel 3 fills bytes 12 to 15. The alpha byte is
    // a constant 255, which makes the image opaque.
    uchar* row = image.scanLine(y);
    for (int x = 0; x < bitmap.width; ++x) {
      const platform::Colour c = platform::PixelColour(bitmap, x, y, platform::kBlack, platform::kWhite);
      row[x * 4] = c.r;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.b;
      row[x * 4 + 3] = 255;
    }
  }
  return image.save(QString::fromStdString(path), "PNG");
#else
  (void)bitmap;
  (void)path;
  // Without Qt nothing is written, and the caller reports this like a failed save.
  return false;
#endif
}

// Decodes the picture once to learn what was chosen, and a second time only if that is a metafile,
// which has to be played before there are pixels to save.
int Run(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: tomebox-cli picture TITLE N OUT.png [--device reference|qt] [--json]");
  char* end = nullptr;
  const long number = std::strtol(args.positional[1].c_str(), &end, 10);
  // A non-zero *end catches trailing characters as in "12x". The empty string needs its own test,
  // because strtol would return 0 for it with end at the terminator. Values too large for a long
  // are clamped to its limit and fail the upper bound of 32767.
  if (args.positional[1].empty() || *end || number < 0 || number > 0x7FFF) return Fail("N must be a picture number");
  const std::string deviceName = args.value("--device", "reference");
  std::shared_ptr<void> qtSession;  // declared first: it outlives the device
  std::string deviceError;
  std::unique_ptr<platform::Device> device = MakeNamedDevice(deviceName, &qtSession, &deviceError);
  if (!device) return Fail(deviceError);

  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!opened) return Fail(message);
  // No canvas is passed here, as it is not yet known whether one is needed.
  auto picture = diag::DecodeTitlePicture(opened.get(), int32_t(number), *device, nullptr, &message);
  if (!picture) return Fail(message);
  std::unique_ptr<platform::Device> canvas;
  if (picture->metafile) {
    // Metafiles are played at the display size on an image that can be read back.
    canvas = deviceName == "qt" ? nullptr : MakeQtMeasuringDevice(&qtSession);
    // The device still steers the choice of image; the last device argument is where the metafile
    // is played. For "qt" that is the device itself, otherwise the measuring device, or the chosen
    // device again if none could be made. The result replaces the first decode.
    picture = diag::DecodeTitlePicture(opened.get(), int32_t(number), *device, canvas ? canvas.get() : device.get(),
                                       &message);
    if (!picture) return Fail(message);
  }
  // This refers into *picture, so it is bound only after the last assignment to picture.
  const std::optional<platform::Bitmap>& pixels = picture->pixels;
  if (!pixels) return Fail("this build cannot play metafiles into an image (no Qt)");
  if (!WritePng(*pixels, args.positional[2])) return Fail("cannot write '" + args.positional[2] + "'");

  if (args.json) {
    const diag::PictureView& h = *picture;
    Json o = Json::object();
    o.set("image", picture->image);
    o.set("type", h.type);
    o.set("width", h.width);
    o.set("height", h.height);
    o.set("display_width", picture->display.width);
    o.set("display_height", picture->display.height);
    o.set("colours_used", h.coloursUsed);
    o.set("bits_per_pixel", h.bitsPerPixel);
    Json regions = Json::array();
    for (const diag::PictureRegionView& r : picture->regions) {
      Json g = Json::object();
      g.set("kind", int(r.kind));
      g.set("x", r.x);
      g.set("y", r.y);
      g.set("width", r.width);
      g.set("height", r.height);
      g.set("target", r.target);
      // The "text" key is left out, not set to null, for regions without text.
      if (r.text) g.set("text", Json::text(*r.text));
      regions.push(std::move(g));
    }
    o.set("regions", std::move(regions));
    PrintJson(o);
  } else {
    std::printf("image %zu type %d %dx%d shown %dx%d, %zu regions\n", picture->image, picture->type, picture->width,
                picture->height, picture->display.width, picture->display.height, picture->storedRegions);
  }
  return 0;
}

CommandRegistration pictureCommand(
    {"picture", "picture TITLE N OUT.png [--device reference|qt]",
     "writes the image that picture file N (\"|bm<N>\") chooses for the device (the reference device: 96 ppi, "
     "24 bits; qt: this screen) to OUT.png at its own size as opaque RGBA, two-colour bitmaps in black on white. "
     "metafiles are played at the display size. --json: {image, type, width, height, display_width, display_height, colours_used, bits_per_pixel, regions: "
     "[{kind, x, y, width, height, target, text (text regions)}]}, regions at the display size.",
     {"--device"},
     Run});

}  // namespace
}  // namespace tb::cli
