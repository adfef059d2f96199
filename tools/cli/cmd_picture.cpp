// tomebox-cli picture TITLE N OUT.png: the image picture file N chooses for a device.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <memory>

#include "cli/command.h"
#include "cli/open_title.h"
#include "cli/layout_device.h"
#include "layout/metafile_player.h"
#include "layout/picture_source.h"
#include "title/title_state.h"

#ifdef TOMEBOX_CLI_QT
#include <QImage>
#include <QString>
#endif

namespace tb::cli {
namespace {

struct OpenedTitle {
  Title* title = nullptr;
  ~OpenedTitle() {
    if (title) TitleClose(title);
  }
};

// Opaque RGBA, top row first; monochrome bitmaps in black on white.
bool WritePng(const platform::Bitmap& bitmap, const std::string& path) {
#ifdef TOMEBOX_CLI_QT
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGBA8888);
  for (int y = 0; y < bitmap.height; ++y) {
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
  return false;
#endif
}

int Run(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: tomebox-cli picture TITLE N OUT.png [--device reference|qt] [--json]");
  char* end = nullptr;
  const long number = std::strtol(args.positional[1].c_str(), &end, 10);
  if (args.positional[1].empty() || *end || number < 0 || number > 0x7FFF) return Fail("N must be a picture number");
  const std::string deviceName = args.value("--device", "reference");
  std::shared_ptr<void> qtSession;  // declared first: it outlives the device
  std::string deviceError;
  std::unique_ptr<platform::Device> device = MakeNamedDevice(deviceName, &qtSession, &deviceError);
  if (!device) return Fail(deviceError);

  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!opened) return Fail(message);
  OpenedTitle t{opened.release()};
  auto file = layout::ReadPictureFile(t.title, int32_t(number));
  if (!file) return Fail("the title has no picture file " + std::to_string(number));
  auto picture = layout::DecodePicture(*file, device->caps());
  if (!picture) return Fail("picture file " + std::to_string(number) + " cannot be decoded");

  std::optional<platform::Bitmap> pixels = picture->bitmap;
  if (!pixels) {
    // Metafiles are played at the display size on an image that can be read back.
    std::unique_ptr<platform::Device> canvas = deviceName == "qt" ? nullptr : MakeQtMeasuringDevice(&qtSession);
    platform::Device& on = canvas ? *canvas : *device;
    const platform::Size size{std::max(1, picture->display.width), std::max(1, picture->display.height)};
    if (auto memory = on.createMemoryDevice(size)) {
      layout::DrawMetafile(*memory, picture->metafile, picture->header.mapMode, {0, 0, size.width, size.height});
      pixels = memory->snapshot();
    }
    if (!pixels) return Fail("this build cannot play metafiles into an image (no Qt)");
  }
  if (!WritePng(*pixels, args.positional[2])) return Fail("cannot write '" + args.positional[2] + "'");

  if (args.json) {
    const layout::ImageHeader& h = picture->header;
    Json o = Json::object();
    o.set("image", picture->image);
    o.set("type", int(h.type));
    o.set("width", h.width);
    o.set("height", h.height);
    o.set("display_width", picture->display.width);
    o.set("display_height", picture->display.height);
    o.set("colours_used", h.coloursUsed);
    o.set("bits_per_pixel", int(h.bitsPerPixel));
    Json regions = Json::array();
    for (const layout::HotRegion& r : picture->DisplayRegions()) {
      Json g = Json::object();
      g.set("kind", int(r.kind));
      g.set("x", r.x);
      g.set("y", r.y);
      g.set("width", r.width);
      g.set("height", r.height);
      g.set("target", layout::RegionTarget(picture->hot, r));
      if (layout::IsTextRegion(r.kind)) g.set("text", Json::Text(layout::RegionText(picture->hot, r)));
      regions.push(std::move(g));
    }
    o.set("regions", std::move(regions));
    PrintJson(o);
  } else {
    std::printf("image %zu type %d %dx%d shown %dx%d, %zu regions\n", picture->image, int(picture->header.type),
                picture->header.width, picture->header.height, picture->display.width, picture->display.height,
                picture->hot.regions.size());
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
