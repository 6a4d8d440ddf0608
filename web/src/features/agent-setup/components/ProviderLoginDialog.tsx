import { useState } from "react";
import { agentErrorMessage, sendLoginInput } from "@/features/agents";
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

export type LoginEvent = { url?: unknown; type?: unknown; text?: unknown };

export type ProviderLoginDialogProps = {
  providerName: string;
  open: boolean;
  busy: boolean;
  events: readonly LoginEvent[];
  error: unknown;
  onClose: () => void;
};

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The address to open and the CLI's last lines while a provider signs in, with a field for a code it asks. */
export function ProviderLoginDialog({ providerName, open, busy, events, error, onClose }: ProviderLoginDialogProps) {
  const t = useTranslate();
  const [answer, setAnswer] = useState("");
  const [sending, setSending] = useState(false);
  const url = [...events].reverse().find((event) => textOf(event.url))?.url as string | undefined;
  const lines = events
    .filter((event) => event.type !== "login_url" && textOf(event.text).trim() !== "")
    .slice(-6)
    .map((event) => textOf(event.text));
  const send = async () => {
    setSending(true);
    try {
      await sendLoginInput(answer);
      setAnswer("");
    } finally {
      setSending(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent data-testid="provider-login">
        <DialogHeader>
          <DialogTitle>{t("workspace.loginTo", { name: providerName })}</DialogTitle>
          <DialogDescription>{t("workspace.loginBody")}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-2">
          {url && /^https?:\/\//i.test(url) ? (
            <a href={url} target="_blank" rel="noreferrer" className="break-all text-sm text-primary underline">
              {url}
            </a>
          ) : null}
          {lines.map((line, index) => (
            <p key={index} className="whitespace-pre-wrap text-xs text-muted-foreground">
              {line}
            </p>
          ))}
          {busy ? (
            <>
              <p className="text-sm">{t("workspace.waitingAuth")}</p>
              <form
                className="flex items-end gap-2"
                onSubmit={(event) => {
                  event.preventDefault();
                  void send();
                }}
              >
                <div className="flex flex-1 flex-col gap-1">
                  <Label htmlFor="pi-login-answer">{t("workspace.loginCodeLabel")}</Label>
                  <Input id="pi-login-answer" value={answer} onChange={(event) => setAnswer(event.target.value)} />
                </div>
                <Button type="submit" size="sm" disabled={sending || answer.trim() === ""}>
                  {t("common.continue")}
                </Button>
              </form>
            </>
          ) : null}
          {error ? <p className="text-sm text-destructive">{agentErrorMessage(error)}</p> : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            {t(busy ? "common.cancel" : "common.close")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
