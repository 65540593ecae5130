/*
 * Keeps the process's one current application object in a file-level pointer, which the
 * constructor claims and the destructor gives up.
 */
#include "Selvorant/SelvorantApp.h"

#include <stdexcept>

#include "common/outlook/OrbanelOutlookFile.h"

namespace {
CSelvorantApp* g_app = nullptr;
}

CSelvorantApp::CSelvorantApp() {
    if (g_app) throw std::logic_error("one application object per process");
    g_app = this;
}

CSelvorantApp::~CSelvorantApp() {
    if (g_app == this) g_app = nullptr;
}

CSelvorantApp* CSelvorantApp::GetApp() { return g_app; }
