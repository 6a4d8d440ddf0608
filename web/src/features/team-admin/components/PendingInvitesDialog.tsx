import { Copy, Loader2, RotateCw, Trash2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { appLinkBase } from "@/features/auth";
import { useLocale, useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/ui/kit/blocks";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { Input, Label } from "@/ui/kit/fields";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import type { AccountInvite } from "../api/accountMembers";
import { inviteLink, invitesPage } from "../model/invitePages";
import { effectivePermissions, permissionsSummary, ROLE_LABELS, type AccountPermission } from "../model/permissions";

export interface PendingInvitesProps {
  invites: AccountInvite[];
  inviteMember(email: string, role: string, permissions: AccountPermission[]): Promise<void>;
  removeInvite(id: string): Promise<void>;
}

/** The account's open invitations: search, pages of ten, copy link, resend and delete. */
export function PendingInvitesDialog({ invites, inviteMember, removeInvite }: PendingInvitesProps) {
  const t = useTranslate();
  const { locale } = useLocale();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [requestedPage, setRequestedPage] = useState(1);
  const [busyId, setBusyId] = useState<string | null>(null);
  const { rows, page, pageCount } = invitesPage(invites, query, requestedPage);

  const act = async (invite: AccountInvite, work: () => Promise<unknown>, done: string, failed: string) => {
    setBusyId(invite.id);
    try {
      await work();
      toast.success(t(done));
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : t(failed));
    } finally {
      setBusyId(null);
    }
  };

  const [manualLink, setManualLink] = useState<string | null>(null);
  // A page the browser does not trust with the clipboard, or a refused
  // permission, still gets the link: shown selected, to copy by hand.
  const copyLink = async (invite: AccountInvite) => {
    const link = inviteLink(appLinkBase(), invite.token);
    setManualLink(null);
    setBusyId(invite.id);
    try {
      await navigator.clipboard.writeText(link);
      toast.success(t("users.inviteLinkCopied"));
    } catch {
      setManualLink(link);
      toast.error(t("users.copyInviteFailed"));
    } finally {
      setBusyId(null);
    }
  };
  const resend = (invite: AccountInvite) =>
    act(
      invite,
      () => inviteMember(invite.email, invite.role, effectivePermissions(invite.permissions, invite.role)),
      "users.inviteResent",
      "users.inviteError",
    );
  const remove = async (invite: AccountInvite) => {
    if (!(await askConfirmation(t("users.deleteInviteConfirm"), { destructive: true }))) return;
    await act(invite, () => removeInvite(invite.id), "users.inviteDeleted", "users.deleteInviteError");
  };

  return (
    <>
      <Button variant="outline" onClick={() => setOpen(true)}>
        {t("users.invites")} ({invites.length})
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("users.pendingInvites")}</DialogTitle>
          </DialogHeader>
          <DialogBody className="flex flex-col gap-3">
            <Input
              placeholder={t("users.searchInvites")}
              value={query}
              onChange={(event) => {
                setQuery(event.target.value);
                setRequestedPage(1);
              }}
            />
            {rows.length === 0 ? (
              <p className="text-sm text-muted-foreground">
                {t(query.trim() ? "users.noMatchingInvites" : "users.emptyInvites")}
              </p>
            ) : (
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead>{t("common.email")}</TableHead>
                    <TableHead>{t("users.role")}</TableHead>
                    <TableHead>{t("users.expires")}</TableHead>
                    <TableHead />
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {rows.map((invite) => (
                    <TableRow key={invite.id}>
                      <TableCell>{invite.email}</TableCell>
                      <TableCell>
                        <SimpleTooltip content={permissionsSummary(invite.role, invite.permissions, t)}>
                          <span>{t(ROLE_LABELS[invite.role])}</span>
                        </SimpleTooltip>
                      </TableCell>
                      <TableCell>{new Date(invite.expires_at).toLocaleDateString(locale)}</TableCell>
                      <TableCell className="flex gap-1">
                        {busyId === invite.id ? <Loader2 className="animate-spin" aria-hidden /> : null}
                        {[
                          { label: "users.copyInviteLink", Icon: Copy, run: copyLink },
                          { label: "users.resendInvite", Icon: RotateCw, run: resend },
                          { label: "users.deleteInvite", Icon: Trash2, run: remove },
                        ].map(({ label, Icon, run }) => (
                          <Button
                            key={label}
                            size="icon"
                            variant="ghost"
                            disabled={busyId !== null}
                            aria-label={t(label)}
                            onClick={() => void run(invite)}
                          >
                            <Icon aria-hidden />
                          </Button>
                        ))}
                      </TableCell>
                    </TableRow>
                  ))}
                </TableBody>
              </Table>
            )}
            {manualLink ? (
              <div className="flex flex-col gap-1">
                <Label htmlFor="invite-link-manual">{t("users.copyInviteManually")}</Label>
                <Input
                  id="invite-link-manual"
                  readOnly
                  autoFocus
                  value={manualLink}
                  onFocus={(event) => event.currentTarget.select()}
                />
              </div>
            ) : null}
            {pageCount > 1 ? (
              <nav aria-label={t("users.invitesPagination")} className="flex items-center justify-between">
                <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setRequestedPage(page - 1)}>
                  {t("users.previousPage")}
                </Button>
                <span className="text-sm">{t("common.pageOf", { page, total: pageCount })}</span>
                <Button
                  variant="outline"
                  size="sm"
                  disabled={page >= pageCount}
                  onClick={() => setRequestedPage(page + 1)}
                >
                  {t("users.nextPage")}
                </Button>
              </nav>
            ) : null}
          </DialogBody>
        </DialogContent>
      </Dialog>
    </>
  );
}
