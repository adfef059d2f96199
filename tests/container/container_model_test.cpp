// Random creates, replacements, appends and deletes against a map of expected contents:
// blocks never overlap, contents survive every reuse of freed space, and a reopened file
// holds exactly the model.

#include <gtest/gtest.h>

#include <map>

#include "fixture.h"

namespace tb::fs {
namespace {

using namespace testing_support;

// Applies a seeded stream of operations to a container and to a std::map side by side, then
// compares names, contents and block positions. The comparison runs at operations 0, 10, 20 and so
// on, after the last one, and again on the file reopened read-only; -1 and -2 stand for those last
// two in failure messages. The listing must come in the map's key order.
void ExpectMatchesModel(Container* c, const std::map<std::string, std::string>& model, int op) {
  std::vector<std::string> names;
  ASSERT_TRUE(ContainerListSubfiles(c, &names));
  std::vector<std::string> want;
  for (const auto& [name, data] : model) want.push_back(name);
  ASSERT_EQ(names, want) << "after op " << op;
  std::vector<std::pair<int32_t, int32_t>> extents;
  for (const auto& [name, data] : model) {
    std::string got;
    ASSERT_TRUE(SubfileReadAll(c, name, got)) << name << " after op " << op;
    ASSERT_EQ(got, data) << name << " after op " << op;
    SubfilePtr s(SubfileOpen(c, name, SF_READ_ONLY));
    // The stored bytes follow a 9-byte header, so 100 bytes at offset 16 reach to 125. This is the
    // span in use; a reused block may be larger.
    extents.push_back({SubfileHeaderOffset(s.get()), int32_t(data.size()) + 9});
  }
  std::sort(extents.begin(), extents.end());
  // Once sorted by offset, only neighbours need comparing, and touching blocks are allowed.
  // Starting at 1 lets an empty model pass.
  for (size_t i = 1; i < extents.size(); ++i)
    ASSERT_LE(extents[i - 1].first + extents[i - 1].second, extents[i].first) << "overlap after op " << op;
}

class ContainerModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ContainerModel, AgreesWithAMap) {
  const uint32_t seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  TempDir dir;
  auto path = (dir / "model.m14").string();
  std::map<std::string, std::string> model;
  auto random_bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& ch : s) ch = char(rng());
    return s;
  };
  {
    ContainerPtr c(ContainerCreate(path, 64));
    ASSERT_TRUE(c);
    for (int op = 0; op < 150; ++op) {
      std::string name = "f" + std::to_string(rng() % 8);
      switch (rng() % 4) {
        case 0:
        case 1: {  // create or replace
          std::string data = random_bytes(rng() % 3000);
          Subfile* s = SubfileCreate(c.get(), name, (rng() % 3 == 0) ? SF_ALIGNED : 0);
          ASSERT_TRUE(s);
          ASSERT_EQ(SubfileWrite(s, data.data(), int32_t(data.size())), int32_t(data.size()));
          ASSERT_EQ(SubfileClose(s), FS_OK);
          model[name] = data;
          break;
        }
        case 2: {  // append to a stored subfile
          if (!model.count(name)) break;
          std::string more = random_bytes(rng() % 500);
          SubfilePtr s(SubfileOpen(c.get(), name, 0));
          ASSERT_TRUE(s);
          SubfileSeek(s.get(), 0, 2);
          ASSERT_EQ(SubfileWrite(s.get(), more.data(), int32_t(more.size())), int32_t(more.size()));
          // SubfileClose takes the handle over, so release() keeps the smart pointer from closing
          // it a second time.
          ASSERT_EQ(SubfileClose(s.release()), FS_OK);
          model[name] += more;
          break;
        }
        default:
          // erase returns 1 or 0, so one call both updates the model and predicts the result:
          // FS_NOT_FOUND for a name it lacks.
          ASSERT_EQ(SubfileDelete(c.get(), name), model.erase(name) ? FS_OK : FS_NOT_FOUND);
      }
      if (op % 10 == 0) ExpectMatchesModel(c.get(), model, op);
    }
    ExpectMatchesModel(c.get(), model, -1);
  }
  ContainerPtr c(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  ExpectMatchesModel(c.get(), model, -2);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContainerModel, ::testing::Values(1u, 7u, 99u));

}  // namespace
}  // namespace tb::fs
