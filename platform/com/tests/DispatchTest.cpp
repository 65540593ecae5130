/*
 * Drives object references, class creation by name, event delivery and initialization counting
 * against two small objects. Counter answers a few member ids and throws for the rest, and Sink
 * records what is fired at it. A call travels from DispatchRef to the object's invoke, and the
 * variant it returns is converted to the caller's type. Events go the other way, from the
 * counter's connection point to the sinks advised on it.
 */
#include <gtest/gtest.h>

#include "platform/com/Com.h"

using namespace platform::com;

namespace {

// The test object's members.
constexpr DISPID DISPID_COUNTER_VALUE = 1;
constexpr DISPID DISPID_COUNTER_FAIL = 2;
constexpr DISPID DISPID_COUNTER_TEXT = 3;
constexpr DISPID DISPID_COUNTER_NONE = 99;

class Counter : public Dispatch {
public:
    int value = 0;
    ConnectionPoint events;

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        if (id == DISPID_COUNTER_VALUE && kind == InvokeKind::PropertyGet) return Variant::fromI4(value);
        if (id == DISPID_COUNTER_VALUE && kind == InvokeKind::PropertyPut) {
            // at throws when the argument is missing, and toI4 converts or raises a type mismatch
            // before value is touched.
            value = args.at(0).toI4();
            return {};
        }
        if (id == DISPID_COUNTER_FAIL && kind == InvokeKind::Method)
            throw ComError(E_FAIL, QStringLiteral("boom"), QStringLiteral("Counter"));
        if (id == DISPID_COUNTER_TEXT && kind == InvokeKind::PropertyGet)
            return Variant::fromString(QStringLiteral("text"));
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }
    std::shared_ptr<Dispatch> queryInterface(const QString& iid) override {
        // shared_from_this needs a shared_ptr that already owns the counter, so the tests create
        // it with make_shared.
        return iid == QLatin1String("ICounter") ? shared_from_this() : nullptr;
    }
    ConnectionPoint* findConnectionPoint(const QString& iid) override {
        return iid == QLatin1String("CounterEvents") ? &events : nullptr;
    }
};

class Sink : public Dispatch {
public:
    std::vector<DISPID> seen;
    bool fail = false;
    Variant invoke(DISPID id, InvokeKind, const std::vector<Variant>& args) override {
        // Recorded before anything can throw, so a failing sink still counts its deliveries.
        seen.push_back(id);
        // Answers through the event's out argument, ahead of the throw, so a failing sink sets it
        // as well.
        if (!args.empty() && args[0].type() == VarType::ByRef)
            *args[0].byRefTarget() = Variant::fromBool(true);
        if (fail) throw ComError(E_FAIL);
        return {};
    }
};

TEST(DispatchRef, EmptyReferenceDoesNothingAndKeepsTheResult) {
    const DispatchRef empty;
    // The starting values differ from a default and from what a Counter would return, so a
    // variable that was reset or filled shows up.
    QString text = QStringLiteral("kept");
    std::int32_t number = 17;
    bool flag = true;
    DispatchRef object = DispatchRef(std::make_shared<Counter>());
    Variant result = Variant::fromI4(5);
    EXPECT_NO_THROW(empty.getProperty(DISPID_COUNTER_TEXT, text));
    EXPECT_NO_THROW(empty.getProperty(DISPID_COUNTER_VALUE, number));
    EXPECT_NO_THROW(empty.getProperty(DISPID_COUNTER_VALUE, flag));
    EXPECT_NO_THROW(empty.getProperty(DISPID_COUNTER_VALUE, object));
    EXPECT_NO_THROW(empty.invoke(DISPID_COUNTER_FAIL, InvokeKind::Method, {}, result));
    EXPECT_NO_THROW(empty.putProperty(DISPID_COUNTER_VALUE, Variant::fromI4(3)));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(number, 17);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(object.isNull());
    EXPECT_EQ(result.toI4(), 5);
    EXPECT_TRUE(empty.queryInterface(QStringLiteral("ICounter")).isNull());
}

TEST(DispatchRef, FailingCallRaisesComErrorWithItsFields) {
    const DispatchRef ref(std::make_shared<Counter>());
    try {
        ref.call(DISPID_COUNTER_FAIL, InvokeKind::Method);
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.code(), E_FAIL);
        EXPECT_EQ(e.description(), QStringLiteral("boom"));
        EXPECT_EQ(e.source(), QStringLiteral("Counter"));
    }
    EXPECT_THROW(ref.call(DISPID_COUNTER_NONE, InvokeKind::Method), ComError);
    QString wrongType;
    std::int32_t n = 0;
    // The counter's I4 0 converts to the text "0", but "text" parses as no number, so the read
    // into an integer raises.
    EXPECT_NO_THROW(ref.getProperty(DISPID_COUNTER_VALUE, wrongType));
    EXPECT_EQ(wrongType, QStringLiteral("0"));
    EXPECT_THROW(ref.getProperty(DISPID_COUNTER_TEXT, n), ComError);
}

TEST(DispatchRef, PutThenGetAndQueryInterface) {
    auto counter = std::make_shared<Counter>();
    const DispatchRef ref(counter);
    ref.putProperty(DISPID_COUNTER_VALUE, Variant::fromI2(-3));
    std::int32_t v = 0;
    ref.getProperty(DISPID_COUNTER_VALUE, v);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(ref.queryInterface(QStringLiteral("ICounter")).get(), counter.get());
    EXPECT_TRUE(ref.queryInterface(QStringLiteral("IOther")).isNull());
}

TEST(CreateDispatch, ByProgIdWithTheOriginalsFailures) {
    registerClass(QStringLiteral("Test.Counter"), [] { return std::make_shared<Counter>(); });
    registerClass(QStringLiteral("Test.Nothing"), [] { return std::shared_ptr<Dispatch>(); });
    registerClass(QStringLiteral("Test.Broken"),
                  []() -> std::shared_ptr<Dispatch> { throw ComError(E_OUTOFMEMORY); });

    DispatchRef ref;
    // Starts at a value other than S_OK, so the check below proves that it was written.
    HRESULT hr = 1;
    EXPECT_TRUE(CreateDispatch(QStringLiteral("Test.Counter"), ref, &hr));
    EXPECT_FALSE(ref.isNull());
    EXPECT_EQ(hr, S_OK);

    DispatchRef none;
    // A factory that returns no object still counts as success, so callers have to test the
    // reference as well.
    EXPECT_TRUE(CreateDispatch(QStringLiteral("Test.Nothing"), none, &hr));
    EXPECT_TRUE(none.isNull());

    // The factory's ComError does not escape; its code comes back in hr.
    EXPECT_FALSE(CreateDispatch(QStringLiteral("Test.Broken"), none, &hr));
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_FALSE(CreateDispatch(QStringLiteral("No.Such.Class"), none, &hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(errorMessage(hr).isEmpty());
    unregisterClass(QStringLiteral("Test.Counter"));
    EXPECT_FALSE(CreateDispatch(QStringLiteral("Test.Counter"), none, &hr));
}

TEST(ConnectionPoint, DeliversToEverySinkUntilUnadvised) {
    auto counter = std::make_shared<Counter>();
    ConnectionPoint* cp = DispatchRef(counter).get()->findConnectionPoint(QStringLiteral("CounterEvents"));
    ASSERT_NE(cp, nullptr);
    auto failing = std::make_shared<Sink>();
    // This sink is there to show that its error neither leaves fire nor keeps the event from the
    // other sink.
    failing->fail = true;
    auto good = std::make_shared<Sink>();
    const auto c1 = cp->advise(DispatchRef(failing));
    const auto c2 = cp->advise(DispatchRef(good));
    EXPECT_NE(c1, 0u);
    Variant cancel = Variant::fromBool(false);
    cp->fire(0xF005, {Variant::byRef(&cancel)});
    EXPECT_EQ(good->seen, std::vector<DISPID>{0xF005});
    EXPECT_TRUE(cancel.toBool());
    EXPECT_TRUE(cp->unadvise(c2));
    // A cookie works once; the second try finds nothing to remove.
    EXPECT_FALSE(cp->unadvise(c2));
    cp->fire(1, {});
    EXPECT_EQ(good->seen.size(), 1u);
    // Two deliveries: throwing did not cost the sink its connection, while good stays at one after
    // unadvise.
    EXPECT_EQ(failing->seen.size(), 2u);
}

TEST(CoInitializer, CountsPerThread) {
    EXPECT_EQ(CoInitializer::depth(), 0);
    {
        CoInitializer a;
        CoInitializer b;
        // Nested initializers add up, and each destructor at the end of the block takes one off.
        EXPECT_EQ(CoInitializer::depth(), 2);
    }
    EXPECT_EQ(CoInitializer::depth(), 0);
}

}  // namespace
