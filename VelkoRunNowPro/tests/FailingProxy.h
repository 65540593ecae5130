// A late-bound object that passes every call on to a real one and raises for the calls a test
// picks, so a failure can be planted at any step of a restore or link update. Objects it hands
// back are wrapped the same way and named by the path of members that led to them
// ("message/73/4" is an attachment got from the message's attachments).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"

struct FailurePlan {
    // True for a call that must raise; `seen` counts the earlier calls of that object and
    // member (from 1 for the first).
    using Rule = std::function<bool(const QString& object, platform::com::DISPID id,
                                    platform::com::InvokeKind kind, int seen)>;
    Rule fails;
    int raised = 0;
};

// `inner` seen through the plan; `name` names it for the plan's rule.
platform::com::DispatchRef Planted(const platform::com::DispatchRef& inner, std::shared_ptr<FailurePlan> plan,
                                   const QString& name);
