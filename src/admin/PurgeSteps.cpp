/*
 * Keeps one handler for the whole process, which Reached calls with each step and count; with no
 * handler, Reached does nothing.
 */
#include "admin/PurgeSteps.h"

namespace PurgeSteps {
namespace {
std::function<void(Step, int)> g_handler;
} // namespace

void setHandler(std::function<void(Step, int)> handler) { g_handler = std::move(handler); }

void Reached(Step step, int done)
{
    if (g_handler)
        g_handler(step, done);
}
} // namespace PurgeSteps
