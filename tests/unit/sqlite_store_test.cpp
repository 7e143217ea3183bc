/*
 * Puts real files, links and folders in place of the cookie store and checks how they are judged
 * and what is moved. check_sqlite_store calls a store absent, sound or damaged;
 * set_aside_damaged_store renames only a damaged one, with its journals, to a name that carries
 * the time. The time is passed in, so the names can be foretold. damaged_store_notice then turns
 * the outcome of the move into the text to show, or into nothing.
 */
#include "shell/app/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrova::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Make = std::function<void(const fs::path&)>;

// 2026-12-16 20:15:00 UTC
const auto When = std::chrono::system_clock::time_point(std::chrono::seconds(1797452100));

// GoogleTest builds a new fixture for each test, so each starts with an empty folder of its own
// and removes it at the end.
class SqliteStoreTest : public ::testing::Test {
 protected:
  SqliteStoreTest() {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a string it may
    // change, and the template has to end in them.
    std::string name = (fs::temp_directory_path() / "kestrova-store-XXXXXX").string();
    folder_ = mkdtemp(name.data());
  }
  ~SqliteStoreTest() override { fs::remove_all(folder_); }

  fs::path store() const { return folder_ / CookieStoreName; }

  static void write(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a caller reads or checks it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A real store with enough rows to fill several pages.
  static void make_database(const fs::path& file) {
    sqlite3* db = nullptr;
    // ASSERT macros return from the function they stand in, which is why this helper returns void.
    // A failure here leaves the helper, not the test that called it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // One transaction for all rows, as SQLite would otherwise commit each insert on its own. The
    // 200 values of 100 bytes come to 20000 bytes, well past one page of 4096, which the damaged
    // cases below rely on.
    std::string sql = "BEGIN; CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT);";
    for (int i = 0; i < 200; ++i) {
      sql += "INSERT INTO moz_cookies (name, value) VALUES ('n" + std::to_string(i) + "', '" + std::string(100, 'v') +
             "');";
    }
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting lets the result be compared with a plain
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST(DamagedStoreName, CarriesTheTimeInUtc) {
  EXPECT_EQ(damaged_store_name("cookies.sqlite", When), "cookies.sqlite.damaged-20261216T201500Z");
  EXPECT_EQ(damaged_store_name("cookies.sqlite", When + 59s), "cookies.sqlite.damaged-20261216T201559Z");
}

TEST_F(SqliteStoreTest, OnlyADamagedStoreIsSetAsideWithItsContent) {
  // Makes a sound database, lets the case alter its bytes and writes them back. The inner function
  // holds its own copy of the change, because it runs after this call has returned.
  const auto database_then = [](std::function<void(std::string&)> change) {
    return [change](const fs::path& file) {
      make_database(file);
      auto bytes = read(file);
      change(bytes);
      write(file, bytes);
    };
  };
  // An empty file is sound because SQLite reads it as a database without content. The header case
  // is 16 + 4080 = 4096 bytes, one full page. Overwriting at 4096 and cutting the file in half
  // both leave the header intact, so a look at the header alone would pass them. Links are judged
  // by what they lead to: a dangling one counts as absent, not as damaged.
  const struct {
    std::string name;
    Make make;
    StoreCondition condition;
  } cases[] = {
      {"absent", [](const fs::path&) {}, StoreCondition::absent},
      {"empty file", [](const fs::path& f) { write(f, ""); }, StoreCondition::sound},
      {"a database", [](const fs::path& f) { make_database(f); }, StoreCondition::sound},
      {"text", [](const fs::path& f) { write(f, "this is not a database\n"); }, StoreCondition::damaged},
      {"zeros", [](const fs::path& f) { write(f, std::string(8192, '\0')); }, StoreCondition::damaged},
      {"a cut header", [](const fs::path& f) { write(f, "SQLite for"); }, StoreCondition::damaged},
      {"header, then nothing sound", [](const fs::path& f) { write(f, std::string("SQLite format 3\0", 16) + std::string(4080, '\xFF')); },
       StoreCondition::damaged},
      {"a page overwritten", database_then([](std::string& b) { b.replace(4096, 512, std::string(512, '\x5A')); }),
       StoreCondition::damaged},
      {"cut in half", database_then([](std::string& b) { b.resize(b.size() / 2); }), StoreCondition::damaged},
      {"a link to a database",
       [](const fs::path& f) {
         make_database(f.parent_path() / "real.sqlite");
         // A relative target is resolved from the folder that holds the link, not from the working
         // directory.
         fs::create_symlink("real.sqlite", f);
       },
       StoreCondition::sound},
      {"a dangling link", [](const fs::path& f) { fs::create_symlink("nowhere.sqlite", f); }, StoreCondition::absent},
      // Nothing the engine could open: each would cost every cookie at every launch.
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, StoreCondition::damaged},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, StoreCondition::damaged},
      {"a link to a folder",
       [](const fs::path& f) {
         fs::create_directory(f.parent_path() / "folder");
         fs::create_symlink("folder", f);
       },
       StoreCondition::damaged},
      {"a loop of links",
       [](const fs::path& f) {
         // The two links name each other, so following them never reaches a file.
         fs::create_symlink(f.filename(), f.parent_path() / "other");
         fs::create_symlink("other", f);
       },
       StoreCondition::damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(store());
    // Clears what the previous case left beside the store, such as link targets and the copy set
    // aside. That copy would otherwise take the expected name and push the next one to a numbered
    // name.
    for (const auto& name : files()) fs::remove_all(folder_ / name);
    c.make(store());
    // Read only what is a file: opening a FIFO waits for a writer.
    const auto kind = fs::symlink_status(store()).type();
    // The kind is that of the entry itself, not of a link's target, so a link is later compared by
    // kind only and its content isn't read.
    const auto before = kind == fs::file_type::regular ? read(store()) : std::string();
    EXPECT_EQ(check_sqlite_store(store()), c.condition);

    // Three outcomes share this result: an error, success with no value when nothing was moved,
    // and success with the new path.
    const auto moved = set_aside_damaged_store(store(), When);
    ASSERT_TRUE(moved) << moved.error().message;
    if (c.condition != StoreCondition::damaged) {
      EXPECT_EQ(*moved, std::nullopt);
      EXPECT_EQ(fs::symlink_status(store()).type(), kind) << "left where it was";
      continue;
    }
    const auto aside = folder_ / "cookies.sqlite.damaged-20261216T201500Z";
    EXPECT_EQ(*moved, std::optional<std::string>(aside.string()));
    // Asks about the entry itself. A plain exists follows links, so a dangling link left behind
    // would look as if it were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store())));
    EXPECT_EQ(fs::symlink_status(aside).type(), kind) << "kept as it was";
    if (kind == fs::file_type::regular) {
      EXPECT_EQ(read(aside), before) << "kept as it was";
    }
  }
}

// SQLite finds a journal by the database's name plus a suffix. The journals therefore take the new
// name, number included, to stay with their store; left behind, they would lie next to the fresh
// store and could be taken for its own.
TEST_F(SqliteStoreTest, JournalsGoWithTheStoreAndNothingIsOverwritten) {
  write(store(), "garbage");
  write(folder_ / "cookies.sqlite-journal", "journal");
  write(folder_ / "cookies.sqlite-wal", "wal");
  // Takes the name this move would choose, so the store has to go to the same name with ".2"
  // added.
  write(folder_ / "cookies.sqlite.damaged-20261216T201500Z", "an earlier one");
  const auto moved = set_aside_damaged_store(store(), When);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, std::optional<std::string>((folder_ / "cookies.sqlite.damaged-20261216T201500Z.2").string()));
  // The full listing also shows that no file is left under the old names.
  EXPECT_EQ(files(), (std::vector<std::string>{"cookies.sqlite.damaged-20261216T201500Z",
                                               "cookies.sqlite.damaged-20261216T201500Z.2",
                                               "cookies.sqlite.damaged-20261216T201500Z.2-journal",
                                               "cookies.sqlite.damaged-20261216T201500Z.2-wal"}));
  EXPECT_EQ(read(folder_ / "cookies.sqlite.damaged-20261216T201500Z"), "an earlier one");
  EXPECT_EQ(read(folder_ / "cookies.sqlite.damaged-20261216T201500Z.2-journal"), "journal");

  // A fresh store made in its place is sound.
  make_database(store());
  EXPECT_EQ(check_sqlite_store(store()), StoreCondition::sound);
}

TEST(DamagedStoreNotice, SaysWhereADamagedStoreWentOrWhyItStayed) {
  const std::string store = "/home/user/.local/share/app/cookies.sqlite";
  const std::string aside = "/home/user/.local/share/app/cookies.sqlite.damaged-20261216T201500Z";
  // An empty value means the call succeeded and moved nothing, so there is nothing to say. A path
  // gives both names, and an error's message is passed on unchanged.
  EXPECT_EQ(damaged_store_notice(store, std::optional<std::string>{}), std::nullopt);
  EXPECT_EQ(damaged_store_notice(store, std::optional<std::string>{aside}),
            "/home/user/.local/share/app/cookies.sqlite was damaged; kept as "
            "/home/user/.local/share/app/cookies.sqlite.damaged-20261216T201500Z");
  EXPECT_EQ(damaged_store_notice(store, Error{"cannot move it aside: Permission denied"}),
            "cannot move it aside: Permission denied");
}

}  // namespace
}  // namespace kestrova::shell
