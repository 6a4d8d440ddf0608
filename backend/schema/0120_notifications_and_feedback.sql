-- Notifications of account members and the feedback users send.

-- project_id, task_id, comment_id and project_message_id refer to the
-- project, task, comment and project-chat tables; the migrations that create
-- those tables add the foreign keys (the UI embeds comment and message
-- content through them).
create table public.notifications (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  recipient_user_id uuid not null references auth.users (id) on delete cascade,
  type text not null check (length(type) between 1 and 100),
  entity_type text,
  entity_id uuid,
  project_id uuid,
  task_id uuid,
  comment_id uuid,
  project_message_id uuid,
  title text,
  body text,
  read_at timestamptz,
  dismissed_at timestamptz,
  created_at timestamptz not null default now()
);
create index notifications_recipient_idx
  on public.notifications (account_id, recipient_user_id, created_at, id) where dismissed_at is null;

-- Recipients only mark their notifications read or dismissed; creating
-- them is the business of the procedures and triggers of the features.
revoke all on public.notifications from anon, authenticated;
grant select on public.notifications to authenticated;
grant update (read_at, dismissed_at) on public.notifications to authenticated;
grant all on public.notifications to service_role;

alter table public.notifications enable row level security;

create policy own_notifications_read on public.notifications for select to authenticated
  using (recipient_user_id = auth.uid() and private.is_account_member(account_id));
create policy own_notifications_mark on public.notifications for update to authenticated
  using (recipient_user_id = auth.uid() and private.is_account_member(account_id))
  with check (recipient_user_id = auth.uid() and private.is_account_member(account_id));

-- Feedback ---------------------------------------------------------------------------

-- The people who triage feedback from every account, kept by the operator
-- (with SQL or the service role). can_manage also lets them turn feedback
-- into tasks and delete it.
create table private.feedback_reviewers (
  user_id uuid primary key references auth.users (id) on delete cascade,
  can_manage boolean not null default false
);

create function public.can_view_all_feedback() returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid())
     and exists (select 1 from private.feedback_reviewers where user_id = auth.uid())
$$;

create function public.can_manage_feedback() returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid())
     and exists (select 1 from private.feedback_reviewers where user_id = auth.uid() and can_manage)
$$;

-- task_id refers to public.tasks; its migration adds the foreign key.
create table public.user_feedback (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  kind text not null default 'feedback' check (kind in ('feedback', 'bug')),
  title text not null check (length(btrim(title)) between 1 and 200),
  description text not null check (length(btrim(description)) between 1 and 10000),
  task_id uuid,
  created_at timestamptz not null default now()
);
create index user_feedback_created_idx on public.user_feedback (created_at desc);

revoke all on public.user_feedback from anon, authenticated;
grant select, delete on public.user_feedback to authenticated;
grant insert (account_id, kind, title, description) on public.user_feedback to authenticated;
grant all on public.user_feedback to service_role;

alter table public.user_feedback enable row level security;

create policy feedback_read on public.user_feedback for select to authenticated
  using ((user_id = auth.uid() and private.is_approved(auth.uid())) or public.can_view_all_feedback());
create policy feedback_send on public.user_feedback for insert to authenticated
  with check (user_id = auth.uid() and private.is_account_member(account_id));
create policy feedback_delete on public.user_feedback for delete to authenticated
  using (public.can_manage_feedback() and private.is_account_member(account_id));

-- Turning feedback into a task needs the task tables; until their migration
-- replaces this body the call checks its caller and then says so.
create function public.convert_feedback_to_task(p_feedback_id uuid, p_project_id uuid) returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  feedback public.user_feedback;
begin
  perform private.require_approved_user();
  if not public.can_manage_feedback() then
    raise exception 'Non hai il permesso di gestire le segnalazioni.' using errcode = '42501';
  end if;
  select * into feedback from public.user_feedback where id = p_feedback_id for update;
  if not found then
    raise exception 'Segnalazione non trovata.' using errcode = 'P0001';
  end if;
  if feedback.task_id is not null then
    raise exception 'Questa segnalazione è già stata convertita in attività.' using errcode = 'P0001';
  end if;
  raise exception 'La conversione delle segnalazioni in attività non è ancora disponibile.'
    using errcode = '0A000';
end
$$;

revoke all on function public.can_view_all_feedback(), public.can_manage_feedback(),
  public.convert_feedback_to_task(uuid, uuid) from public, anon;
grant execute on function public.can_view_all_feedback(), public.can_manage_feedback(),
  public.convert_feedback_to_task(uuid, uuid) to authenticated, service_role;
