import { X } from "lucide-react";
import type { RefObject } from "react";
import { useNavigate } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { UserAvatarImage } from "@/features/avatars";
import { useCallState } from "@/features/calls";
import { useListPlacement } from "../model/useListPlacement";
import { useRoomInvite } from "../model/useRoomInvite";
import { officeRoomPath, SHARED_ROOM, personName, type DirectoryRow } from "../model/searchOptions";

const POPOVER_WIDTH_REM = 18;

/** What one can do with a person found in the search: walk to their room, invite them to one's table, call them. */
export function PersonActions({
  field,
  person,
  accountId,
  sameRoom,
  onClose,
}: {
  /** The search field the popover is anchored at. */
  field: RefObject<HTMLElement | null>;
  person: DirectoryRow;
  accountId: string;
  /** The person is in the user's own room: there is nowhere to walk to. */
  sameRoom: boolean;
  onClose(): void;
}) {
  const t = useTranslate();
  const navigate = useNavigate();
  const name = personName(person);
  const invite = useRoomInvite(accountId, person.id, name);
  const placement = useListPlacement(field, true, POPOVER_WIDTH_REM);
  const go = (roomId: string) => {
    onClose();
    navigate(officeRoomPath(roomId, accountId));
  };
  const sendInvite = async () => {
    if (await invite.send()) onClose();
  };
  const calls = useCallState();
  const call = () => {
    onClose();
    calls.startCall(
      { id: person.id, name, email: person.email ?? "", avatar: person.avatar ?? null },
      person.online === true,
      { video: false },
    );
  };
  return (
    <div
      role="dialog"
      aria-label={t("search.callTitle")}
      className="absolute top-full z-50 mt-1 rounded-lg border bg-popover p-3 shadow-lg"
      style={placement ? { left: placement.left, width: placement.width } : { visibility: "hidden" }}
    >
      <div className="mb-3 flex items-center gap-2">
        <UserAvatarImage avatar={person.avatar} name={name} />
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-medium">{name}</p>
          <p className="text-xs text-muted-foreground">{t("search.callTitle")}</p>
        </div>
        <Button variant="ghost" size="icon" aria-label={t("common.close")} onClick={onClose}>
          <X aria-hidden />
        </Button>
      </div>
      <div className="flex flex-col gap-2">
        {sameRoom ? null : (
          <Button disabled={!person.room_id || invite.sending} onClick={() => go(person.room_id ?? "")}>
            {t("search.reachAction")}
          </Button>
        )}
        <Button variant="outline" disabled={invite.sending} onClick={() => void sendInvite()}>
          {t("search.inviteAction")}
        </Button>
        {invite.roomUnavailable ? (
          <div role="alert" className="flex flex-col gap-1 text-xs">
            <p>{invite.roomUnavailableText}</p>
            <Button size="sm" variant="outline" onClick={() => go(SHARED_ROOM)}>
              {t("officeInvite.goToCommon")}
            </Button>
          </div>
        ) : null}
        {isDesktopApp() && calls.available ? (
          <Button variant="outline" onClick={call}>
            {t("search.callAction")}
          </Button>
        ) : null}
        <Button variant="ghost" onClick={onClose}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}
