// The management dialog's state: which tab and target it shows, and the one
// operation that may run at a time. Every operation reloads the office after
// it ends, whether it succeeded or not.
import { useCallback, useRef, useState } from "react";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { askConfirmation } from "@/ui/confirm";
import type { ManagementTarget } from "../runtime/OfficeRuntime";
import type { OfficeRoom, OfficeSpace, OfficeTeam } from "../runtime/officeTypes";

export type ManagerTab = "spaces" | "teams" | "archive";

export type Operation = {
  busy: boolean;
  error: string | null;
  /** Runs one action; false when another runs, when it fails (its message is kept) or when it answers false. */
  run: (action: () => Promise<unknown>, onDone?: () => void) => Promise<boolean>;
};

function messageOf(failure: unknown): string {
  return failure instanceof Error && failure.message ? failure.message : translate("office.actionFailed");
}

export function createOperationRunner(
  reload: () => Promise<void>,
  onState: (state: { busy: boolean; error: string | null }) => void,
) {
  let busy = false;
  return async (action: () => Promise<unknown>, onDone?: () => void): Promise<boolean> => {
    if (busy) return false;
    busy = true;
    onState({ busy: true, error: null });
    try {
      const answer = await action();
      await reload();
      busy = false;
      onState({ busy: false, error: null });
      if (answer !== false) onDone?.();
      return answer !== false;
    } catch (failure) {
      await reload().catch(() => undefined);
      busy = false;
      onState({ busy: false, error: messageOf(failure) });
      return false;
    }
  };
}

export function useOfficeManager(reload: () => Promise<void>, initial: ManagementTarget | null) {
  const [tab, setTab] = useState<ManagerTab>(initial?.kind === "team" ? "teams" : "spaces");
  const [target, setTarget] = useState<ManagementTarget | null>(initial);
  const [state, setState] = useState<{ busy: boolean; error: string | null }>({ busy: false, error: null });
  const runner = useRef<ReturnType<typeof createOperationRunner> | null>(null);
  const reloadRef = useRef(reload);
  reloadRef.current = reload;
  runner.current ??= createOperationRunner(() => reloadRef.current(), setState);
  const run = runner.current;
  const reset = useCallback(() => setTarget(null), []);

  const confirmed = async (message: string, title: string, confirmLabel: string, destructive = false) =>
    askConfirmation(message, { title, confirmLabel, destructive });

  const archive = async (room: OfficeRoom) => {
    const restoring = !!room.archived_at;
    const agreed = restoring
      ? await confirmed(
          translate("management.confirmRestore", { name: room.name }),
          translate("management.confirmRestoreTitle"),
          translate("management.restore"),
        )
      : await confirmed(
          translate("management.confirmArchive", { name: room.name }),
          translate("management.archiveRoom"),
          translate("management.archiveButton"),
        );
    if (!agreed) return false;
    return run(() => callOfficeRpc("office_set_room_archived", { p_room_id: room.id, p_archived: !restoring }), reset);
  };

  const deleteSpace = async (space: OfficeSpace) => {
    if (
      !(await confirmed(
        translate("management.confirmDeleteSpace", { name: space.name }),
        translate("management.confirmDeleteSpaceTitle"),
        translate("management.deleteButton"),
        true,
      ))
    )
      return false;
    return run(() => callOfficeRpc("office_delete_space", { p_space_id: space.id }), reset);
  };

  const archiveTeam = async (team: OfficeTeam) => {
    if (
      !(await confirmed(
        translate("management.confirmArchiveTeam", { name: team.name }),
        translate("management.archiveTeam"),
        translate("management.archiveButton"),
      ))
    )
      return false;
    return run(() => callOfficeRpc("office_archive_team", { p_team_id: team.id }), reset);
  };

  const moveRoom = async (room: OfficeRoom, space: OfficeSpace) => {
    if (
      !(await confirmed(
        translate("management.confirmMove", { room: room.name, space: space.name }),
        translate("management.moveRoom"),
        translate("management.moveButton"),
      ))
    )
      return false;
    return run(() => callOfficeRpc("office_move_room", { p_room_id: room.id, p_space_id: space.id }), reset);
  };

  const operation: Operation = { ...state, run };
  return { tab, setTab, target, setTarget, reset, operation, archive, deleteSpace, archiveTeam, moveRoom };
}

export type OfficeManager = ReturnType<typeof useOfficeManager>;
