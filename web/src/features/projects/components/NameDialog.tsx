import { useEffect, useState, type FormEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "@/ui/kit";

export interface NameDialogProps {
  open: boolean;
  title: string;
  description: string;
  label: string;
  initialName: string;
  confirmLabel: string;
  busy: boolean;
  testId: string;
  onOpenChange(open: boolean): void;
  onConfirm(name: string): void;
}

/** A dialog asking for one name: duplicating a project or saving it as a template. */
export function NameDialog(props: NameDialogProps) {
  const t = useTranslate();
  const [name, setName] = useState(props.initialName);
  useEffect(() => {
    if (props.open) setName(props.initialName);
  }, [props.open, props.initialName]);
  const ready = name.trim() !== "" && !props.busy;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (ready) props.onConfirm(name);
  };
  return (
    <Dialog open={props.open} onOpenChange={(open) => !props.busy && props.onOpenChange(open)}>
      <DialogContent busy={props.busy} data-testid={props.testId}>
        <form onSubmit={submit} className="contents">
          <DialogHeader>
            <DialogTitle>{props.title}</DialogTitle>
            <DialogDescription>{props.description}</DialogDescription>
          </DialogHeader>
          <DialogBody className="flex flex-col gap-2">
            <Label htmlFor={props.testId + "-name"}>{props.label}</Label>
            <Input
              id={props.testId + "-name"}
              value={name}
              maxLength={200}
              onChange={(event) => setName(event.target.value)}
            />
          </DialogBody>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={props.busy} onClick={() => props.onOpenChange(false)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={!ready}>
              {props.confirmLabel}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
