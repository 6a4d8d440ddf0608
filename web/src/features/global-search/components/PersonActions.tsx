import { X } from "lucide-react";
import { useNavigate } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { InitialsAvatar } from "@/ui/InitialsAvatar";
import { personName, type DirectoryRow } from "../model/searchOptions";

/** What one can do with a person found in the search: walk to their room. */
export function PersonActions({
  person,
  accountId,
  onClose,
}: {
  person: DirectoryRow;
  accountId: string;
  onClose(): void;
}) {
  const t = useTranslate();
  const navigate = useNavigate();
  const name = personName(person);
  const reach = () => {
    onClose();
    const query = new URLSearchParams({ officeRoom: person.room_id ?? "", officeAccount: accountId });
    navigate(`/dashboard?${query}`);
  };
  return (
    <div
      role="dialog"
      aria-label={t("search.callTitle")}
      className="absolute left-1/2 top-full z-50 mt-1 w-72 -translate-x-1/2 rounded-lg border bg-popover p-3 shadow-lg"
    >
      <div className="mb-3 flex items-center gap-2">
        <InitialsAvatar name={name} />
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-medium">{name}</p>
          <p className="text-xs text-muted-foreground">{t("search.callTitle")}</p>
        </div>
        <Button variant="ghost" size="icon" aria-label={t("common.close")} onClick={onClose}>
          <X aria-hidden />
        </Button>
      </div>
      <div className="flex flex-col gap-2">
        <Button disabled={!person.room_id} onClick={reach}>
          {t("search.reachAction")}
        </Button>
        <Button variant="ghost" onClick={onClose}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}
