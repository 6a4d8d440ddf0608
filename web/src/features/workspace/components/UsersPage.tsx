import { UserPlus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { toast } from "sonner";
import { useAuth } from "@/features/auth";
import { invokeWithSession } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { PlaceholderPage } from "@/ui/layout/PlaceholderPage";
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

type InviteRole = "member" | "manager";

const ROLE_PERMISSIONS: Record<InviteRole, string[]> = {
  manager: ["project.write", "task.write", "chat.write", "account.write"],
  member: ["task.write", "chat.write"],
};

/** The team page: the member list is not available yet; inviting is. */
export function UsersPage() {
  const { isAccountOwner } = useAuth();
  return (
    <div className="flex flex-col gap-4">
      <PlaceholderPage titleKey="users.title" />
      {isAccountOwner ? <InviteMemberDialog /> : null}
    </div>
  );
}

function InviteMemberDialog() {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<InviteRole>("member");
  const [sending, setSending] = useState(false);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    setSending(true);
    try {
      await invokeWithSession("invite-account-member", {
        email: email.trim(),
        role,
        permissions: ROLE_PERMISSIONS[role],
      });
      toast.success(t("users.inviteSent"));
      setOpen(false);
      setEmail("");
      setRole("member");
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : t("users.inviteError"));
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      <Button className="self-start" onClick={() => setOpen(true)}>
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
                onValueChange={(value) => setRole(value === "manager" ? "manager" : "member")}
                options={[
                  { value: "member", label: t("users.roleMember") },
                  { value: "manager", label: t("users.roleManager") },
                ]}
              />
            </DialogBody>
            <DialogFooter>
              <Button type="submit" disabled={sending || email.trim() === ""}>
                {t("users.sendInvite")}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
    </>
  );
}
