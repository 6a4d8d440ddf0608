import { UserPlus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { toast } from "sonner";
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
import { Input, Label } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { permissionsSummary, rolePermissions, type AccountPermission } from "../model/permissions";
import { MemberPermissionsDialog } from "./MemberPermissionsDialog";

type InviteRole = "member" | "manager";

export interface InviteMemberDialogProps {
  isAccountOwner: boolean;
  inviteMember(email: string, role: string, permissions: AccountPermission[]): Promise<void>;
}

/** Invites an e-mail address into the account with a role and, for the owner, chosen rights. */
export function InviteMemberDialog({ isAccountOwner, inviteMember }: InviteMemberDialogProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [permissionsOpen, setPermissionsOpen] = useState(false);
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<InviteRole>("member");
  const [permissions, setPermissions] = useState<AccountPermission[]>(rolePermissions("member"));
  const [sending, setSending] = useState(false);

  const chooseRole = (next: InviteRole) => {
    setRole(next);
    setPermissions(rolePermissions(next));
  };

  const send = async (event: FormEvent) => {
    event.preventDefault();
    setSending(true);
    try {
      await inviteMember(email.trim(), role, permissions);
      toast.success(t("users.inviteSent"));
      setOpen(false);
      setEmail("");
      chooseRole("member");
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : t("users.inviteError"));
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      <Button onClick={() => setOpen(true)}>
        <UserPlus aria-hidden />
        {t("users.inviteUser")}
      </Button>
      <Dialog open={open} onOpenChange={(next) => !sending && setOpen(next)}>
        <DialogContent>
          <form onSubmit={(event) => void send(event)}>
            <DialogHeader>
              <DialogTitle>{t("users.inviteTitle")}</DialogTitle>
              <DialogDescription>{t("users.inviteBody")}</DialogDescription>
            </DialogHeader>
            <DialogBody className="flex flex-col gap-3">
              <Label htmlFor="invite-email">{t("common.email")}</Label>
              <Input id="invite-email" type="email" value={email} onChange={(event) => setEmail(event.target.value)} />
              <Label htmlFor="invite-role">{t("users.role")}</Label>
              <OptionSelect
                id="invite-role"
                value={role}
                onValueChange={(value) => chooseRole(value === "manager" ? "manager" : "member")}
                options={[
                  { value: "member", label: t("users.roleMember") },
                  { value: "manager", label: t("users.roleManager") },
                ]}
              />
              <p className="text-xs text-muted-foreground">{permissionsSummary(role, permissions, t)}</p>
              {isAccountOwner ? (
                <Button type="button" variant="outline" size="sm" onClick={() => setPermissionsOpen(true)}>
                  {t("users.manageInvitePermissions")}
                </Button>
              ) : null}
            </DialogBody>
            <DialogFooter>
              <Button type="submit" disabled={sending || email.trim() === ""}>
                {t("users.sendInvite")}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
      <MemberPermissionsDialog
        open={permissionsOpen}
        onOpenChange={setPermissionsOpen}
        role={role}
        initial={permissions}
        onSave={(chosen) => {
          setPermissions(chosen);
          setPermissionsOpen(false);
        }}
      />
    </>
  );
}
