import { useSyncExternalStore } from "react";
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
