import { useCallback } from "react";
import { EmbeddedTerminal, type EmbeddedTerminalHandle } from "@/features/terminal";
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

export type FirebaseLoginDialogProps = {
  /** The line to type in the terminal; the dialog is open while there is one. */
  command: string | null;
  /** The sign-in in the terminal is over (its shell ended, or the user says so). */
  onFinished: () => void;
  onCancel: () => void;
};

/** The Firebase CLI's own sign-in, in the embedded terminal. */
export function FirebaseLoginDialog({ command, onFinished, onCancel }: FirebaseLoginDialogProps) {
  const t = useTranslate();
  // The terminal mounts after the dialog opens; its line is typed once it is there.
  const attach = useCallback(
    (handle: EmbeddedTerminalHandle | null) => {
      if (handle && command) handle.run(command);
    },
    [command],
  );
  return (
    <Dialog open={command !== null} onOpenChange={(next) => !next && onCancel()}>
      <DialogContent data-testid="firebase-login" className="sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>{t("mcp.firebaseLoginTitle")}</DialogTitle>
          <DialogDescription>{t("mcp.firebaseLoginBody")}</DialogDescription>
        </DialogHeader>
        <DialogBody>
          <EmbeddedTerminal ref={attach} className="h-[380px]" onExit={onFinished} />
        </DialogBody>
        <DialogFooter>
          <Button type="button" onClick={onFinished}>
            {t("mcp.firebaseLoginDone")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
