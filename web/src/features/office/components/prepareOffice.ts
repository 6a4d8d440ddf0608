// A window opened on the office starts the office's first reads and fetches
// its code (the page, the floor and the 3D scene) beside the workspace's code,
// instead of once the workspace has drawn.
import { officeFirstReads } from "../runtime/firstReads";
import { preloadFloor } from "../floor/floorCode";
import { preloadOfficeHome } from "./OfficeStructureViewLazy";

/** The office's first reads for the account the window last worked in (none when unknown), and its code. */
export function prepareOffice(accountId: string | null): void {
  if (accountId) officeFirstReads.start(accountId);
  void preloadOfficeHome();
  preloadFloor();
}
