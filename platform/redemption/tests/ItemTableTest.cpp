/*
 * Tests the query table of a folder's items, which lists entry ids as an ADO recordset. Each test
 * takes the items object of an Inbox, gets the table from it, runs query texts through ExecSQL and
 * checks the rows or the raised code. Expected ids come from the store fixture, so the order is
 * compared as well as the content.
 */
#include "platform/ado/Ado.h"
#include "platform/redemption/tests/RdoTestSupport.h"

using namespace rdotest;
using namespace platform::mailstore::testing;
namespace com = platform::com;
namespace ado = platform::ado;

namespace {
const QString Personal = QStringLiteral("Personal Folders");
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
constexpr int ExecSQL = 0x6002000E;

// The ids a query lists, walked as the mail watcher walks them.
QStringList listedIds(const DispatchRef& items, const QString& query) {
    DispatchRef table = get(items, 13).toDispatch();
    DispatchRef result = call(table, ExecSQL, {str(query)}).toDispatch();
    auto recordset = ado::Recordset::fromDispatch(result.queryInterface(QStringLiteral("_Recordset")));
    EXPECT_TRUE(recordset);
    QStringList ids;
    // EXPECT_TRUE does not stop the function, so a null recordset is caught again here. An empty
    // result returns before any cursor move.
    if (!recordset || recordset->RecordCount() <= 0) return ids;
    if (!recordset->IsEOF()) recordset->MoveFirst();
    for (;;) {
        // The quotes belong to the column name, just as in the query text.
        const Variant id = recordset->GetCollect(str(QStringLiteral("\"DAV:id\"")));
        EXPECT_TRUE(id.isString());
        ids.append(id.toString());
        // The id is read before the move, so the first row is included; S_FALSE tells that the
        // move went past the last row and ends the walk.
        if (recordset->MoveNext() == ado::S_FALSE) break;
    }
    return ids;
}

TEST(ItemTable, BothWatcherQueriesListTheCurrentEntryIdsInOrder) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"),
                                   .messages = {FixtureMessage{.subject = QStringLiteral("a")},
                                                FixtureMessage{.subject = QStringLiteral("b")}}}}}});
    DispatchRef session = logon();
    DispatchRef items = get(folderOf(session, fx, Inbox), 17).toDispatch();
    const QStringList expected = fx.messageEntryIds(Inbox);
    ASSERT_EQ(expected.size(), 2);
    // The two accepted texts differ: one has no space before "from", the other a comma after the
    // column. Both must give the same list.
    EXPECT_EQ(listedIds(items, QStringLiteral("SELECT \"DAV:id\"from Folder")), expected);
    EXPECT_EQ(listedIds(items, QStringLiteral("SELECT \"DAV:id\", from Folder")), expected);

    // New mail shows at the next query, and every listed id opens its message.
    fx.addMessage(Inbox, FixtureMessage{.subject = QStringLiteral("c")});
    // The items object is the one fetched before the mail arrived, so the third id shows that a
    // query does not reuse the earlier rows.
    const QStringList now = listedIds(items, QStringLiteral("SELECT \"DAV:id\", from Folder"));
    ASSERT_EQ(now.size(), 3);
    // The new message is last in order, hence index 2. The session looks it up by message id and
    // store id; its handler does not read the third argument.
    DispatchRef latest = call(session, 9, {str(now[2]), str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    EXPECT_EQ(get(latest, 0).toString(), QStringLiteral("c"));
}

TEST(ItemTable, AnEmptyFolderGivesNoRowsAndOtherQueriesRaise) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox")}}}});
    DispatchRef items = get(folderOf(logon(), fx, Inbox), 17).toDispatch();
    DispatchRef table = get(items, 13).toDispatch();
    // Here the result is converted directly, without asking for "_Recordset" first as listedIds
    // does; both ways must work.
    auto recordset = ado::Recordset::fromDispatch(
        call(table, ExecSQL, {str(QStringLiteral("SELECT \"DAV:id\"from Folder"))}).toDispatch());
    ASSERT_TRUE(recordset);
    EXPECT_EQ(recordset->RecordCount(), 0);
    EXPECT_TRUE(recordset->IsEOF());
    // The third text begins much like an accepted one but carries a tail, so matching only the
    // beginning would not be enough to pass.
    for (const char* query :
         {"SELECT * from Folder", "DELETE from Folder", "SELECT \"DAV:id\" from Folder; DROP", ""})
        EXPECT_EQ(raised([&] { call(table, ExecSQL, {str(QString::fromLatin1(query))}); }), com::E_INVALIDARG)
            << query;
}
}  // namespace
