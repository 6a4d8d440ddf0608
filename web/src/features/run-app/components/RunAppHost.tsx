import { RunAppPanel } from "./RunAppPanel";
import { RunSessionDock } from "./RunSessionDock";

/** The run app of this window: its dialog and its dock; mounted once at the root. */
export function RunAppHost({ userId }: { userId: string | null }) {
  return (
    <>
      <RunAppPanel userId={userId} />
      <RunSessionDock />
    </>
  );
}
