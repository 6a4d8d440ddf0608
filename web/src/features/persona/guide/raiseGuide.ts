// Starting a guide from anywhere: the persona window hands it to the main
// window, which holds the controls the guide points at.
import { emitToWindow } from "@/platform/shell/desktop";
import { inPersonaWindow } from "../chat/openInMain";
import { TOBBIN_GUIDE_EVENT, type GuideRequest } from "./guides";

export async function raiseTobbinGuide(request: GuideRequest): Promise<void> {
  if (inPersonaWindow()) {
    await emitToWindow("main", TOBBIN_GUIDE_EVENT, request);
    return;
  }
  window.dispatchEvent(new CustomEvent<GuideRequest>(TOBBIN_GUIDE_EVENT, { detail: request }));
}
