import type { RunSession } from "../model/runAppStore";

/** The project's name, else the host's label of the run, else "Project". */
export function sessionName(session: RunSession, t: (key: string) => string): string {
  return session.projectName || session.snapshot?.label || t("common.project");
}
