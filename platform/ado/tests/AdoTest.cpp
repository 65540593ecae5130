/*
 * Exercises the ADO objects against real SQLite files, without mocks. The fixture makes a fresh
 * database for each of its tests, and its helpers open connections and static recordsets on it; a
 * test then inserts its rows and checks what comes back or which error is raised. The last two
 * tests use no file: one builds a recordset in memory, the other creates the objects by ProgID.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "platform/ado/Ado.h"

using namespace platform::ado;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::OleDateTime;
using platform::com::VarType;

namespace {

// A database file with one table of every column kind the rule tables use.
class AdoFixture : public ::testing::Test {
protected:
    // Builds the file through SQLite directly, because Connection::Open refuses a missing or empty
    // one. GoogleTest makes a new fixture object per test, so each starts with an empty table T.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Tavrindb.mdb");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE T (L LONG, S SHORT, B YESNO, D DATETIME, X TEXT);"
                               "CREATE VIEW V AS SELECT L FROM T;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed here so that the connections of the test are the only ones on the file.
        sqlite3_close(db);
    }

    // The last key is one that Open does not read, so each use also shows that extra keys do no
    // harm.
    QString connectionString() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
    }

    // Returns a new connection on each call, so a test can have two on the same file.
    std::shared_ptr<Connection> open() {
        auto c = std::make_shared<Connection>();
        c->Open(connectionString(), "", "", 0);
        return c;
    }

    // The static cursor keeps the record count known, which most tests rely on.
    std::shared_ptr<Recordset> query(const std::shared_ptr<Connection>& c, const QString& text) {
        auto r = std::make_shared<Recordset>();
        r->Open(text, c, adOpenStatic, adLockOptimistic, adCmdText);
        return r;
    }

    // Removes the directory when the fixture is destroyed, after the connections local to the test
    // body are gone.
    QTemporaryDir dir;
    QString path;
};

// Three rows cover a normal value, NULL or a time alone, and a date that cannot be read.
TEST_F(AdoFixture, ColumnsComeBackAsTheirDeclaredKinds) {
    auto c = open();
    c->Execute("INSERT INTO T VALUES(70000, -2, 1, '2024-03-05 14:07:09', '007')", nullptr,
               adExecuteNoRecords);
    c->Execute("INSERT INTO T VALUES(NULL, NULL, 0, '14:07:09', 'it''s')", nullptr, adExecuteNoRecords);
    // Semicolon, comment dashes and backslash inside a literal must reach the table untouched and
    // not count as a second statement.
    c->Execute("INSERT INTO T VALUES(1, 1, 1, 'Invalid DateTime', ' a ; -- \\ ')", nullptr,
               adExecuteNoRecords);
    auto r = query(c, "Select* from T");
    ASSERT_EQ(r->RecordCount(), 3);

    // I2 indexes are used throughout, which relies on GetCollect converting them to I4.
    Variant v = r->GetCollect(Variant::fromI2(0));
    EXPECT_EQ(v.type(), VarType::I4);
    EXPECT_EQ(v.rawInt(), 70000);
    v = r->GetCollect(Variant::fromI2(1));
    EXPECT_EQ(v.type(), VarType::I2);
    EXPECT_EQ(v.rawInt(), -2);
    v = r->GetCollect(Variant::fromI2(2));
    EXPECT_EQ(v.type(), VarType::Bool);
    // Stored as 1 but read as -1, the variant form of true.
    EXPECT_EQ(v.rawInt(), -1);
    v = r->GetCollect(Variant::fromI2(3));
    EXPECT_EQ(v.type(), VarType::Date);
    EXPECT_EQ(OleDateTime(v.rawDouble()).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Lower case on purpose: the column is named X.
    v = r->GetCollect(Variant::fromString("x"));
    EXPECT_EQ(v.type(), VarType::BStr);
    // The leading zeros survive because the column is declared TEXT.
    EXPECT_EQ(v.rawString(), "007");

    r->MoveNext();
    EXPECT_TRUE(r->GetCollect(Variant::fromI2(0)).isNull());
    EXPECT_TRUE(r->GetCollect(Variant::fromI2(1)).isNull());
    EXPECT_EQ(r->GetCollect(Variant::fromI2(2)).rawInt(), 0);
    const OleDateTime time(r->GetCollect(Variant::fromI2(3)).rawDouble());
    EXPECT_TRUE(time.isValid());
    // A time alone lands on the automation epoch day.
    EXPECT_EQ(time.toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(14, 7, 9)));
    EXPECT_EQ(r->GetCollect(Variant::fromI2(4)).rawString(), "it's");

    r->MoveNext();
    const Variant notADate = r->GetCollect(Variant::fromI2(3));
    // The unreadable text still gives a Date variant; only its value is invalid.
    EXPECT_EQ(notADate.type(), VarType::Date);
    EXPECT_FALSE(OleDateTime(notADate.rawDouble()).isValid());
    EXPECT_EQ(r->GetCollect(Variant::fromI2(4)).rawString(), " a ; -- \\ ");
}

// MAX(L) is an expression without a declared type, so the stored value alone decides the variant.
TEST_F(AdoFixture, UntypedColumnsTakeTheTypeOfTheirValue) {
    auto c = open();
    auto r = query(c, "SELECT MAX(L) AS Largest_Rule_ID FROM T");
    // An aggregate over an empty table still yields one row, holding NULL.
    ASSERT_EQ(r->RecordCount(), 1);
    EXPECT_TRUE(r->GetCollect(Variant::fromI2(0)).isNull());
    c->Execute("INSERT INTO T VALUES(41, 0, 0, NULL, '')", nullptr, adExecuteNoRecords);
    r = query(c, "SELECT MAX(L) AS Largest_Rule_ID FROM T");
    EXPECT_EQ(r->GetCollect(Variant::fromI2(0)).type(), VarType::I4);
    // The alias is found without regard to case.
    EXPECT_EQ(r->GetCollect(Variant::fromString("largest_rule_id")).rawInt(), 41);
}

// Covers loose spacing, the word true, names in brackets, an outer join of the table to itself,
// and a trailing semicolon with blanks around the text. Each text must find the single row
// inserted above.
TEST_F(AdoFixture, TheSuitesOwnQueryFormsAreAccepted) {
    auto c = open();
    c->Execute("INSERT INTO T VALUES(1, 2, 1, NULL, 'a' )", nullptr, adExecuteNoRecords);
    const char* texts[] = {
        "Select* from T where B = true order by L ",
        "Select [X] from T where L = 1",
        "Select T.[L] ,T.[X] FROM T LEFT OUTER JOIN T U ON (T.[L] = U.[L]) order by T.L",
        "  SELECT L from T;  ",
    };
    for (const char* text : texts) {
        auto r = query(c, text);
        EXPECT_EQ(r->RecordCount(), 1) << text;
    }
}

TEST_F(AdoFixture, ASecondStatementInOneTextIsRefused) {
    auto c = open();
    Variant affected = Variant::fromI4(99);
    EXPECT_THROW(c->Execute("DELETE FROM T; DROP TABLE T", &affected, adExecuteNoRecords), ComError);
    // Neither statement ran: the check for trailing text comes before the first step, so T is
    // still there with its five columns.
    EXPECT_EQ(query(c, "SELECT * FROM T")->FieldCount(), 5);
    // The rule holds for statements that return rows as well.
    EXPECT_THROW(query(c, "SELECT 1; SELECT 2"), ComError);
}

TEST_F(AdoFixture, ExecuteReportsTheRecordsAffected) {
    auto c = open();
    Variant affected;
    c->Execute("INSERT INTO T VALUES(1, 0, 0, NULL, '')", &affected, adExecuteNoRecords);
    c->Execute("INSERT INTO T VALUES(2, 0, 0, NULL, '')", &affected, adExecuteNoRecords);
    c->Execute("UPDATE T SET S = 3", &affected, adExecuteNoRecords);
    // Each call overwrites the count, so 2 is the number of rows the UPDATE touched and not a sum
    // of the three calls.
    EXPECT_EQ(affected.rawInt(), 2);
    try {
        c->Execute("UPDATE Nowhere SET S = 3", &affected, adExecuteNoRecords);
        FAIL();
    } catch (const ComError& e) {
        // SQLite's own message is passed on, and it names the missing table.
        EXPECT_TRUE(e.description().contains("Nowhere")) << e.description().toStdString();
    }
}

TEST_F(AdoFixture, OpeningFailsForMissingForeignOrEmptyFilesAndOtherProviders) {
    // Uses a new connection for each case and reports without stopping, so one wrong case does not
    // hide the others.
    auto expectOpenFails = [](const QString& connection, const QString& words) {
        Connection c;
        try {
            c.Open(connection, "", "", 0);
            ADD_FAILURE() << connection.toStdString();
        } catch (const ComError& e) {
            EXPECT_TRUE(e.description().contains(words)) << e.description().toStdString();
        }
        // A failed Open must not leave a half-open connection behind.
        EXPECT_EQ(c.State(), adStateClosed);
    };
    const QString missing = dir.filePath("missing.mdb");
    expectOpenFails("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + missing, "Could not find file");
    // The failed open must not have created the file.
    EXPECT_FALSE(QFile::exists(missing));

    QFile text(dir.filePath("text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Not empty, so it passes the size check and is caught only when the schema query reads it.
    text.write(QByteArray(4096, 'x'));
    text.close();
    expectOpenFails("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + text.fileName(),
                    "Unrecognized database format");

    // SQLite would accept an empty file as a new database; the size check in Open is what refuses
    // it.
    QFile empty(dir.filePath("empty.mdb"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    expectOpenFails("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + empty.fileName(),
                    "Unrecognized database format");

    expectOpenFails("Provider=SQLOLEDB;Data Source=" + path, "Provider cannot be found");
    // No Provider key at all is treated like an unknown provider.
    expectOpenFails("Data Source=" + path, "Provider cannot be found");
    // The lower-case provider is accepted, so the failure comes from the path, which is a
    // directory.
    expectOpenFails("Provider=microsoft.jet.oledb.4.0;Data Source=" + dir.path(), "Could not find file");

    auto c = open();
    EXPECT_EQ(c->State(), adStateOpen);
    // A second Open raises and leaves the first one in force, so the Close below still succeeds.
    EXPECT_THROW(c->Open(connectionString(), "", "", 0), ComError);
    c->Close();
    EXPECT_THROW(c->Close(), ComError);
    EXPECT_THROW(c->Execute("SELECT 1", nullptr, 0), ComError);
}

TEST_F(AdoFixture, RollbackUndoesEveryStatementSinceBegin) {
    auto c = open();
    c->Execute("INSERT INTO T VALUES(1, 0, 0, NULL, 'kept')", nullptr, adExecuteNoRecords);
    EXPECT_EQ(c->BeginTrans(), 1);
    // The refused nested call does not disturb the transaction already begun.
    EXPECT_THROW(c->BeginTrans(), ComError);
    c->Execute("INSERT INTO T VALUES(2, 0, 0, NULL, 'gone')", nullptr, adExecuteNoRecords);
    // Removes the row committed before the transaction, so the rollback has both an insert and a
    // delete to undo.
    c->Execute("DELETE FROM T WHERE L = 1", nullptr, adExecuteNoRecords);
    c->RollbackTrans();
    // The first rollback ended the transaction, so there is nothing left to undo.
    EXPECT_THROW(c->RollbackTrans(), ComError);
    auto r = query(c, "SELECT X FROM T");
    ASSERT_EQ(r->RecordCount(), 1);
    EXPECT_EQ(r->GetCollect(Variant::fromI2(0)).rawString(), "kept");

    // A new transaction can begin after a rollback; the count of 2 is the kept row plus the new
    // one.
    c->BeginTrans();
    c->Execute("INSERT INTO T VALUES(3, 0, 0, NULL, 'new')", nullptr, adExecuteNoRecords);
    c->CommitTrans();
    EXPECT_EQ(query(c, "SELECT X FROM T")->RecordCount(), 2);
}

// BEGIN IMMEDIATE shuts out other writers but not readers, so the first query returns at once with
// the old, empty state.
TEST_F(AdoFixture, AReaderSeesNothingOfAnOpenTransactionAndWaitsNotForever) {
    auto writer = open();
    auto reader = open();
    writer->BeginTrans();
    writer->Execute("INSERT INTO T VALUES(1, 0, 0, NULL, '')", nullptr, adExecuteNoRecords);
    EXPECT_EQ(query(reader, "SELECT * FROM T")->RecordCount(), 0);
    // The commit is not held up by the reader, because runStatement finished its statement and so
    // gave up its read lock.
    writer->CommitTrans();
    EXPECT_EQ(query(reader, "SELECT * FROM T")->RecordCount(), 1);
}

TEST_F(AdoFixture, RecordsetWalksAndFailsOutsideItsRows) {
    auto c = open();
    for (int i = 1; i <= 3; ++i)
        c->Execute(QString("INSERT INTO T VALUES(%1, 0, 0, NULL, '')").arg(i), nullptr, adExecuteNoRecords);
    auto r = query(c, "SELECT L FROM T ORDER BY L");
    EXPECT_FALSE(r->IsEOF());
    EXPECT_EQ(r->MoveNext(), platform::com::S_OK);
    EXPECT_EQ(r->MoveNext(), platform::com::S_OK);
    EXPECT_EQ(r->GetCollect(Variant::fromI2(0)).rawInt(), 3);
    // Moving past the last of three rows is reported, not raised; only the next move raises.
    EXPECT_EQ(r->MoveNext(), S_FALSE);
    EXPECT_TRUE(r->IsEOF());
    EXPECT_THROW(r->GetCollect(Variant::fromI2(0)), ComError);
    EXPECT_THROW(r->MoveNext(), ComError);
    // MoveFirst brings a recordset back from its end without running the query again.
    r->MoveFirst();
    EXPECT_EQ(r->GetCollect(Variant::fromI2(0)).rawInt(), 1);
    try {
        // Column 1 does not exist in a result of one column. The row is current here, so the code
        // must name the missing field.
        r->GetCollect(Variant::fromI2(1));
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.code(), adErrItemNotFound);
    }
    r->Close();
    EXPECT_EQ(r->State(), adStateClosed);
    EXPECT_THROW(r->RecordCount(), ComError);
    EXPECT_THROW(r->Close(), ComError);

    // No rows found still means an open recordset, unlike the UPDATE below, which has no columns
    // and leaves it closed.
    auto empty = query(c, "SELECT L FROM T WHERE L > 9");
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->IsEOF());

    auto closed = query(c, "UPDATE T SET S = 1");
    EXPECT_EQ(closed->State(), adStateClosed);
}

TEST_F(AdoFixture, TablesAndStoredQueriesOpenByName) {
    auto c = open();
    c->Execute("INSERT INTO T VALUES(5, 0, 0, NULL, '')", nullptr, adExecuteNoRecords);
    // A recordset may be a plain local variable as long as nobody asks it for its interface.
    Recordset table;
    table.Open("T", c, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(table.FieldCount(), 5);
    Command command;
    command.PutActiveConnection(c);
    // V selects only L, so field 0 is the 5 inserted above.
    command.PutCommandText("V");
    command.PutCommandType(adCmdStoredProc);
    auto r = command.Execute(adUseClient);
    EXPECT_EQ(r->GetCollect(Variant::fromI2(0)).rawInt(), 5);
    Recordset noConnection;
    // A null connection raises a ComError before any SQL is run.
    EXPECT_THROW(noConnection.Open("T", nullptr, adOpenStatic, adLockOptimistic, adCmdTable), ComError);
}

// The cursor is static, so the -1 can come only from the connection's setting.
TEST_F(AdoFixture, AProviderWithoutCountsReportsMinusOne) {
    auto c = open();
    c->setReportsUnknownRecordCount(true);
    EXPECT_EQ(query(c, "SELECT * FROM T")->RecordCount(), -1);
}

TEST(AdoMemoryRecordset, ServesRowsByFieldNameAndThroughItsInterface) {
    // The quotes are part of the field name, and lookups must include them.
    auto r = Recordset::fromRows({"\"DAV:id\""}, {{Variant::fromString("A1")}, {Variant::fromString("B2")}});
    const DispatchRef ref(r);
    auto back = Recordset::fromDispatch(DispatchRef(ref.queryInterface("_Recordset")));
    // The same object comes back, not a copy, so moving one moves the other.
    ASSERT_EQ(back, r);
    EXPECT_EQ(back->RecordCount(), 2);
    EXPECT_EQ(back->GetCollect(Variant::fromString("\"DAV:id\"")).rawString(), "A1");
    EXPECT_EQ(back->MoveNext(), platform::com::S_OK);
    EXPECT_EQ(back->GetCollect(Variant::fromString("\"DAV:id\"")).rawString(), "B2");
    EXPECT_EQ(back->MoveNext(), S_FALSE);
    // An empty reference gives null and does not raise.
    EXPECT_EQ(Recordset::fromDispatch(DispatchRef()), nullptr);
}

TEST(AdoClasses, AreCreatedByProgId) {
    // Has to come first: the ProgIDs are unknown until the factories are registered.
    registerClasses();
    for (const char* progId : {"ADODB.Connection", "ADODB.Recordset", "ADODB.Command"}) {
        DispatchRef object;
        EXPECT_TRUE(platform::com::CreateDispatch(progId, object)) << progId;
        EXPECT_FALSE(object.isNull());
    }
    DispatchRef connection;
    platform::com::CreateDispatch("ADODB.Connection", connection);
    // The cast shows that the ProgID leads to the real Connection class and not just to some
    // dispatch object.
    EXPECT_NE(std::dynamic_pointer_cast<Connection>(connection.shared()), nullptr);
}

}  // namespace
