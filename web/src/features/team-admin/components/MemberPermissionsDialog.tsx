import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/kit/Dialog";
import { Checkbox, Label } from "@/ui/kit/fields";
import { ACCOUNT_PERMISSIONS, PERMISSION_LABELS, type AccountPermission } from "../model/permissions";

export interface MemberPermissionsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  role: string;
  initial: AccountPermission[];
  onSave: (permissions: AccountPermission[]) => Promise<void> | void;
}

/** One checkbox per account permission; an owner's are all set and locked. */
export function MemberPermissionsDialog({ open, onOpenChange, role, initial, onSave }: MemberPermissionsDialogProps) {
  const t = useTranslate();
  const isOwner = role === "owner";
  const [chosen, setChosen] = useState<AccountPermission[]>(initial);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (open) setChosen(initial);
  }, [open, initial]);

  const toggle = (name: AccountPermission, on: boolean) =>
    setChosen((now) => (on ? [...now, name] : now.filter((item) => item !== name)));

  const save = async () => {
    setSaving(true);
    try {
      await onSave(ACCOUNT_PERMISSIONS.filter((name) => chosen.includes(name)));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("users.memberPermissionsTitle")}</DialogTitle>
          <DialogDescription>{t("users.memberPermissionsBody")}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-2">
          <p className="text-sm text-muted-foreground">{t(isOwner ? "users.ownerAlwaysAll" : "users.noWriteHint")}</p>
          {ACCOUNT_PERMISSIONS.map((name) => (
            <div key={name} className="flex items-center gap-2">
              <Checkbox
                id={`permission-${name}`}
                checked={isOwner || chosen.includes(name)}
                disabled={isOwner || saving}
                onCheckedChange={(value) => toggle(name, value === true)}
              />
              <Label htmlFor={`permission-${name}`}>{t(PERMISSION_LABELS[name])}</Label>
            </div>
          ))}
        </DialogBody>
        <DialogFooter>
          <Button onClick={() => void save()} disabled={isOwner || saving}>
            {t(saving ? "tasks.savingDots" : "users.savePermissions")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
