import { useSyncExternalStore } from "react";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity, type GitUser } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { subscribeRunApp } from "./flows/polling";
import {
  chooseRunCommand,
  closeRunOverlay,
  minimizeRunOverlay,
  openRunOverlay,
  restartRunApp,
  startRunApp,
  stopRunApp,
} from "./flows/runApp";
import { runButtonState, type RunButtonInput, type RunButtonState } from "./model/runButtonState";
import { runAppStore } from "./model/runAppStore";

const actions = {
  start: startRunApp,
  chooseCommand: chooseRunCommand,
  stop: stopRunApp,
  restart: restartRunApp,
  openOverlay: openRunOverlay,
  minimizeOverlay: minimizeRunOverlay,
  closeOverlay: closeRunOverlay,
};

/** The window's run sessions and dialog, with the run app's actions. */
export function useRunApp() {
  const state = useSyncExternalStore(subscribeRunApp, runAppStore.getState);
  return { ...state, running: state.snapshot?.running === true, ...actions };
}

/** A run button's state for its input, with its click: start the run, or open the folder's session going. */
export function useRunButton(): (input: RunButtonInput) => RunButtonState & { run: () => void } {
  const app = useRunApp();
  return (input) => {
    const state = runButtonState(app.sessions, input);
    const run = () => {
      if (state.restoring) app.openOverlay(state.folder);
      else void app.start({ ...input, cwd: state.folder });
    };
    return { ...state, run };
  };
}

/** Where a project runs on this computer for the signed-in person: its local folder and git author. */
export function useProjectRunPlace(projectId: string): { cwd: string | null; gitUser: GitUser } {
  const { user, profile } = useAuth();
  const [paths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  return { cwd: paths[projectId] ?? null, gitUser: resolveProjectGitIdentity(projectId, profile, user) };
}
