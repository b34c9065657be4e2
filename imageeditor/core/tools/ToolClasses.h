#pragma once
// Puts the long-lived mouse tools of tools/ (beside the painting tool) into the action registry.
void RegisterToolClasses();
