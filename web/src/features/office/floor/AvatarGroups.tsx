// Groups of avatars drawn over each other: one button per group with a few
// faces and the count, opening a list of everyone in it.
import { useEffect, useState } from "react";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { useTranslate } from "@/platform/i18n/locale";
import { placePopover } from "@/ui/layout/placePopover";
import { groupFaces } from "../model/avatarGroups";

export type GroupMember = { id: string; kind: "human" | "agent"; name: string; avatar: string | null; status: string };
export type ShownGroup = { key: string; x: number; y: number; members: GroupMember[] };

const BUTTON = { width: 96, height: 40 };
const PANEL = { width: 240, rowHeight: 32, padding: 16 };

export function AvatarGroups({
  groups,
  container,
}: {
  groups: ShownGroup[];
  container: { width: number; height: number };
}) {
  const t = useTranslate();
  const [openKey, setOpenKey] = useState<string | null>(null);
  const open = groups.find((group) => group.key === openKey) ?? null;
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setOpenKey(null);
    const onPointer = (event: PointerEvent) => {
      if (!(event.target as Element | null)?.closest("[data-avatar-group]")) setOpenKey(null);
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onPointer);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onPointer);
    };
  }, [open]);

  const panelSize = open
    ? { width: PANEL.width, height: PANEL.padding + open.members.length * PANEL.rowHeight }
    : { width: 0, height: 0 };
  const place = open
    ? placePopover({ x: open.x - BUTTON.width / 2, y: open.y - BUTTON.height / 2, ...BUTTON }, panelSize, container)
    : null;

  return (
    <>
      {groups.map((group) => (
        <button
          key={group.key}
          type="button"
          data-avatar-group={group.key}
          data-testid="office-avatar-group"
          className="absolute z-10 flex -translate-x-1/2 -translate-y-1/2 items-center gap-1 rounded-full bg-white/95 py-1 pl-1 pr-2 text-sm font-semibold text-slate-800 shadow"
          style={{ left: group.x, top: group.y }}
          aria-label={t("dashboard.peopleCount", { count: group.members.length })}
          aria-expanded={openKey === group.key}
          onClick={(event) => {
            event.stopPropagation();
            setOpenKey(openKey === group.key ? null : group.key);
          }}
        >
          <span className="flex -space-x-2" aria-hidden>
            {groupFaces(group.members).map((member) =>
              member.kind === "agent" ? (
                <AgentAvatarImage
                  key={member.id}
                  avatar={member.avatar}
                  name={member.name}
                  className="size-7 rounded-md border-2 border-white text-sm"
                />
              ) : (
                <UserAvatarImage
                  key={member.id}
                  avatar={member.avatar}
                  name={member.name}
                  className="size-7 border-2 border-white text-xs"
                />
              ),
            )}
          </span>
          {group.members.length}
        </button>
      ))}
      {open && place ? (
        <ul
          data-avatar-group={open.key}
          data-testid="office-avatar-group-panel"
          className="absolute z-30 overflow-hidden rounded-lg bg-white p-2 text-sm text-slate-800 shadow-lg"
          style={{ left: place.x, top: place.y, width: panelSize.width }}
          aria-label={t("dashboard.peopleCount", { count: open.members.length })}
        >
          {open.members.map((member) => {
            const status = isPersonStatus(member.status) ? member.status : "offline";
            return (
              <li key={member.id} className="flex h-8 items-center gap-2">
                <span className={`h-2 w-2 shrink-0 rounded-full ${STATUS_DOT[status]}`} aria-hidden />
                <span className="truncate">{member.name}</span>
              </li>
            );
          })}
        </ul>
      ) : null}
    </>
  );
}
