/*
 * Wraps a late-bound object so that a call is counted, shown to the shared plan, and then either
 * raised as an E_FAIL error or passed on. An object that comes back is wrapped with the same plan,
 * so failures can be planted below it too.
 */
#include "VelkoRunNowPro/tests/FailingProxy.h"

#include <map>

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

class FailingProxy : public platform::com::Dispatch {
public:
    FailingProxy(DispatchRef inner, std::shared_ptr<FailurePlan> plan, QString name)
        : m_inner(std::move(inner)), m_plan(std::move(plan)), m_name(std::move(name)) {}

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        const int seen = ++m_seen[{id, kind}];
        // The plan is asked before the call is passed on, so a planted failure leaves the real
        // object untouched.
        if (m_plan->fails && m_plan->fails(m_name, id, kind, seen)) {
            ++m_plan->raised;
            throw ComError(platform::com::E_FAIL, QStringLiteral("planted failure"));
        }
        Variant result;
        m_inner.invoke(id, kind, args, result);
        // Each wrapper keeps its own counts, so a member object fetched again counts from 1.
        if (result.type() == platform::com::VarType::Dispatch && !result.toDispatch().isNull())
            return Variant::fromDispatch(
                Planted(result.toDispatch(), m_plan, m_name + QLatin1Char('/') + QString::number(id)));
        return result;
    }

private:
    DispatchRef m_inner;
    std::shared_ptr<FailurePlan> m_plan;
    QString m_name;
    std::map<std::pair<DISPID, InvokeKind>, int> m_seen;
};

}  // namespace

DispatchRef Planted(const DispatchRef& inner, std::shared_ptr<FailurePlan> plan, const QString& name) {
    return DispatchRef(std::make_shared<FailingProxy>(inner, std::move(plan), name));
}
