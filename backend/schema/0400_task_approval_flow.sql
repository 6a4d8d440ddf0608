-- The approval flow as the backend enforces it. A task whose creator needs
-- approval starts in the approval column and cannot enter a column that
-- requires approval until an approver approved its current version; the
-- approval sends it on to the account's queue column without starting any
-- agent. The version counts content changes (name, description, checklist
-- texts) only, so a decision or an AI review names the content it was made
-- on; a change of an approved task raises it and asks the approvers to
-- confirm. Every step is in the task's approval history.
--
-- Error codes (scheme in 0300; TA001-TA004 in 0310):
--   TA005 Il task deve essere approvato prima di entrare in questa colonna.
--   TA006 Indica le modifiche richieste.
--   TA007 Agente non disponibile nel progetto.
--   TA008 Il parere AI è incompleto o privo di evidenze dal codice.

alter table public.task_approval_states drop constraint task_approval_states_status_check;
alter table public.task_approval_states add constraint task_approval_states_status_check
  check (status in ('draft', 'pending', 'approved', 'changes_requested', 'verification_required')) not valid;

create table public.task_approval_events (
  id uuid primary key default gen_random_uuid(),
  task_id uuid not null references public.tasks (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  -- the clock, not the transaction's start: steps of one transaction keep their order
  created_at timestamptz not null default clock_timestamp(),
  actor_id uuid references auth.users (id) on delete set null,
  action text not null check (action in ('request', 'approve', 'changes', 'confirm', 'assign', 'content_changed', 'ai_review')),
  version integer not null check (version >= 1),
  note text
);
create index task_approval_events_task_idx on public.task_approval_events (task_id, created_at);
create trigger task_approval_events_placement before insert or update of task_id, project_id
  on public.task_approval_events for each row execute function private.check_task_placement();

alter table public.task_approval_events enable row level security;
revoke all on public.task_approval_events from anon, authenticated;
grant select on public.task_approval_events to authenticated;
grant all on public.task_approval_events to service_role;
create policy task_approval_events_read on public.task_approval_events for select to authenticated
  using (private.can_read_task(task_id));

create function private.log_approval_event(p_task public.tasks, p_action text, p_version integer, p_note text)
returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.task_approval_events (task_id, project_id, actor_id, action, version, note)
  values (p_task.id, p_task.project_id, auth.uid(), p_action, p_version, nullif(btrim(coalesce(p_note, '')), ''))
$$;

-- Rules -------------------------------------------------------------------------------------

-- Whether tasks of this creator need approval: the policy is on and the
-- creator is neither the account's owner, nor the project's owner, nor
-- exempted by their rule.
create or replace function private.task_needs_approval(p_project_id uuid, p_creator uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((select enabled from public.project_task_approval_policies where project_id = p_project_id), false)
     and not exists (select 1 from public.project_members
                     where project_id = p_project_id and user_id = p_creator
                       and (role = 'owner' or task_approval_required = false))
     and not exists (select 1 from public.account_members
                     where account_id = private.project_account(p_project_id) and user_id = p_creator and role = 'owner')
$$;

-- Whether drafts of this creator need the AI pre-review: their rule (true
-- when missing), with the same owners exempted.
create function private.task_needs_ai_review(p_project_id uuid, p_creator uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select not exists (select 1 from public.project_members
                     where project_id = p_project_id and user_id = p_creator
                       and (role = 'owner' or task_ai_review_required = false))
     and not exists (select 1 from public.account_members
                     where account_id = private.project_account(p_project_id) and user_id = p_creator and role = 'owner')
$$;

-- The columns a task waiting for approval may not enter: the policy's, else
-- those where agents work or the work is judged.
create function private.approval_required_columns(p_project_id uuid) returns text[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(nullif((select required_columns from public.project_task_approval_policies where project_id = p_project_id), '{}'),
                  (select coalesce(array_agg(key), '{}') from public.account_columns
                   where account_id = private.project_account(p_project_id)
                     and agent_role in ('queue', 'run', 'review', 'done', 'error')))
$$;

create function private.require_approval_for_column(p_task_id uuid, p_column text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if exists (select 1 from public.task_approval_states s
             join public.project_task_approval_policies p on p.project_id = s.project_id and p.enabled
             where s.task_id = p_task_id and s.approval_required
               and s.status not in ('approved', 'verification_required')
               and lower(btrim(coalesce(p_column, ''))) = any (private.approval_required_columns(s.project_id))) then
    raise exception 'Il task deve essere approvato prima di entrare in questa colonna.' using errcode = 'TA005';
  end if;
end
$$;

-- A task of a creator who needs approval starts in the approval column, with
-- its approval state at version 1.
create function private.place_task_for_approval() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if private.task_needs_approval(new.project_id, new.user_id) then
    new.status := 'awaiting_approval';
    new.awaiting_approval := true;
  end if;
  return new;
end
$$;

create function private.open_task_approval_state() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.awaiting_approval then
    insert into public.task_approval_states (task_id, project_id, approval_required, approver_ids)
    values (new.id, new.project_id, true,
            coalesce((select approver_ids from public.project_task_approval_policies where project_id = new.project_id), '{}'))
    on conflict (task_id) do nothing;
  end if;
  return null;
end
$$;

create trigger tasks_placed_for_approval before insert on public.tasks
  for each row execute function private.place_task_for_approval();
create trigger tasks_open_approval_state after insert on public.tasks
  for each row execute function private.open_task_approval_state();

create function private.check_task_column_approval() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if tg_table_name = 'tasks' then
    perform private.require_approval_for_column(new.id, new.status);
  else
    perform private.require_approval_for_column(new.task_id, new.column_id);
  end if;
  return new;
end
$$;

create trigger tasks_column_needs_approval before update of status on public.tasks
  for each row when (old.status is distinct from new.status) execute function private.check_task_column_approval();
create trigger task_board_states_column_needs_approval before update of column_id on public.task_board_states
  for each row when (old.column_id is distinct from new.column_id) execute function private.check_task_column_approval();

create function private.checklist_texts(p_checklist jsonb) returns text[]
language sql immutable
as $$
  select coalesce(array_agg(btrim(coalesce(item ->> 'text', '')) order by position), '{}')
  from jsonb_array_elements(case jsonb_typeof(p_checklist) when 'array' then p_checklist else '[]' end)
       with ordinality as items(item, position)
$$;

-- A content change raises the version; an approved task asks its approvers
-- to confirm the change while the work goes on.
create function private.version_task_content_change() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  changed_version integer;
begin
  update public.task_approval_states
  set version = version + 1,
      status = case when status = 'approved' then 'verification_required' else status end
  where task_id = new.id
  returning version into changed_version;
  if changed_version is not null then
    perform private.log_approval_event(new, 'content_changed', changed_version, null);
  end if;
  return null;
end
$$;

create trigger tasks_content_versioned after update of name, description, review_checklist on public.tasks
  for each row when (old.name is distinct from new.name or old.description is distinct from new.description
                     or private.checklist_texts(old.review_checklist) is distinct from private.checklist_texts(new.review_checklist))
  execute function private.version_task_content_change();

-- Reads ------------------------------------------------------------------------------------

create or replace function public.get_task_approval(p_task_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id, 'read');
begin
  return jsonb_build_object(
    'approval_required', coalesce((select approval_required from public.task_approval_states where task_id = task.id),
                                  private.task_needs_approval(task.project_id, task.user_id)),
    'policy', private.approval_policy_json(task.project_id),
    'state', private.approval_state_json(task.id),
    'task', jsonb_build_object('status', task.status, 'description', task.description,
                               'review_checklist', task.review_checklist, 'name', task.name),
    'project', jsonb_build_object('id', task.project_id, 'account_id', task.account_id),
    'events', coalesce((select jsonb_agg(jsonb_build_object('id', e.id, 'created_at', e.created_at, 'actor_id', e.actor_id,
                                                             'action', e.action, 'version', e.version, 'note', e.note)
                                         order by e.created_at, e.id)
                        from public.task_approval_events e where e.task_id = task.id), '[]'));
end
$$;

-- The badge state of each readable task that has one: its approval status,
-- or its pre-review's while that runs or failed and the task is not approved.
create or replace function public.list_task_approvals(p_task_ids uuid[]) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  if cardinality(coalesce(p_task_ids, '{}')) > 200 then
    raise exception 'Dati non validi: p_task_ids.' using errcode = 'PJ008';
  end if;
  return query
  select jsonb_build_object(
    'task_id', t.id,
    'status', case when coalesce(s.status, '') <> 'approved' and r.status in ('running', 'failed')
                   then 'prereview_' || r.status else s.status end,
    'version', coalesce(s.version, 1),
    'approved_version', s.approved_version,
    'awaiting_approval', t.awaiting_approval)
  from public.tasks t
  left join public.task_approval_states s on s.task_id = t.id and s.approval_required
  left join public.task_prereviews r on r.task_id = t.id
  where t.id = any (p_task_ids) and (s.task_id is not null or r.status in ('running', 'failed'))
    and private.can_read_task(t.id)
  order by t.id;
end
$$;

create or replace function public.get_task_draft_review_context(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write');
  approval boolean := private.task_needs_approval(project.id, auth.uid());
  review boolean := private.task_needs_ai_review(project.id, auth.uid());
begin
  return jsonb_build_object(
    'project', jsonb_build_object('id', project.id, 'account_id', project.account_id, 'name', project.name,
                                  'description', project.description, 'context', project.context),
    'policy', private.approval_policy_json(project.id),
    'approval_required', approval,
    'ai_review_required', review,
    'state', jsonb_build_object('approval_required', approval, 'ai_review_required', review));
end
$$;

-- The approval column is the flow's own place, not one of the account's columns.
create or replace function public.configure_task_approval_columns(p_project_id uuid, p_enabled boolean, p_backlog_column text,
                                                       p_approver_ids uuid[], p_ai_reviewer_id uuid,
                                                       p_required_columns text[])
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'manage', true);
  backlog text := nullif(lower(btrim(coalesce(p_backlog_column, ''))), '');
begin
  if p_enabled is null then
    raise exception 'Dati non validi: p_enabled.' using errcode = 'PJ008';
  end if;
  if (backlog is not null and backlog <> 'awaiting_approval' and not exists (select 1 from public.account_columns where account_id = project.account_id and key = backlog))
     or exists (select 1 from unnest(coalesce(p_required_columns, '{}')) c where not exists (
                  select 1 from public.account_columns where account_id = project.account_id and key = lower(btrim(c)))) then
    raise exception 'Colonna non trovata.' using errcode = 'TK003';
  end if;
  if exists (select 1 from unnest(coalesce(p_approver_ids, '{}')) a where not exists (
               select 1 from public.project_members where project_id = project.id and user_id = a)) then
    raise exception 'L''utente non fa parte dell''account del progetto.' using errcode = 'PJ003';
  end if;
  insert into public.project_task_approval_policies (project_id, enabled, backlog_column, approver_ids,
                                                     required_columns, ai_reviewer_id, updated_by)
  values (project.id, p_enabled, backlog,
          coalesce((select array_agg(distinct a) from unnest(p_approver_ids) a), '{}'),
          coalesce((select array_agg(distinct lower(btrim(c))) from unnest(p_required_columns) c), '{}'),
          p_ai_reviewer_id, auth.uid())
  on conflict (project_id) do update set enabled = excluded.enabled, backlog_column = excluded.backlog_column,
    approver_ids = excluded.approver_ids, required_columns = excluded.required_columns,
    ai_reviewer_id = excluded.ai_reviewer_id, updated_by = excluded.updated_by;
end
$$;

-- Decisions --------------------------------------------------------------------------------

create function private.require_approval_policy(p_task public.tasks, p_state public.task_approval_states) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if not coalesce((select enabled from public.project_task_approval_policies where project_id = p_task.project_id), false)
     or not p_state.approval_required then
    raise exception 'Il task non richiede approvazione.' using errcode = 'TA004';
  end if;
end
$$;

create function private.require_approver(p_state public.task_approval_states) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if not (auth.uid() = any (coalesce(nullif(p_state.approver_ids, '{}'),
                                     (select approver_ids from public.project_task_approval_policies
                                      where project_id = p_state.project_id), '{}'))) then
    raise exception 'Non sei tra gli approvatori di questo task.' using errcode = 'TA003';
  end if;
end
$$;

-- An approved task goes on to the account's queue column; no agent starts
-- here, the queue runs it when its people pick it up.
create function private.send_approved_task_to_queue(p_task public.tasks) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  queue text := (select key from public.account_columns where account_id = p_task.account_id and agent_role = 'queue'
                 order by sort_order, key limit 1);
  moved public.tasks;
begin
  if queue is null then
    raise exception 'Colonna non trovata.' using errcode = 'TK003';
  end if;
  if p_task.status is not distinct from queue then
    return;
  end if;
  perform private.place_task_on_board(p_task);
  update public.task_board_states set column_id = queue,
    sort_order = (select coalesce(max(sort_order) + 1, 0) from public.task_board_states
                  where project_id = p_task.project_id and column_id = queue)
  where task_id = p_task.id;
  update public.tasks set status = queue, progress = private.progress_for_column(p_task.account_id, queue, p_task.progress)
  where id = p_task.id returning * into moved;
  perform private.log_task_event(moved, 'column_moved', jsonb_build_object('column_id', p_task.status),
                                 jsonb_build_object('column_id', queue));
end
$$;

-- "request" asks the approvers (the given ones, else the policy's) to decide
-- on the current version; an approver then "approve"s it or asks for
-- "changes" (with a note), and "confirm"s a change made after an approval.
-- A call naming another version than the current one is refused.
create or replace function public.review_task_approval(p_task_id uuid, p_action text, p_expected_version integer,
                                                       p_note text, p_approver_ids uuid[] default null)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id, 'read');
  state public.task_approval_states := private.require_approval_version(task, p_expected_version);
  decision_note text := nullif(btrim(coalesce(p_note, '')), '');
  approvers uuid[];
begin
  if p_action = 'request' then
    if not private.can_write_task(task.id) then
      raise exception 'Non hai il permesso di modificare i task di questo progetto.' using errcode = '42501';
    end if;
    if not coalesce((select enabled from public.project_task_approval_policies where project_id = task.project_id), false) then
      raise exception 'Il task non richiede approvazione.' using errcode = 'TA004';
    end if;
    if state.status = 'pending' or (state.status = 'approved' and state.approved_version = state.version) then
      raise exception 'Azione di approvazione non valida.' using errcode = 'TA002';
    end if;
    approvers := coalesce(p_approver_ids, nullif(state.approver_ids, '{}'),
                          (select approver_ids from public.project_task_approval_policies where project_id = task.project_id), '{}');
    approvers := coalesce((select array_agg(distinct a) from unnest(approvers) a
                           where exists (select 1 from public.project_members m
                                         where m.project_id = task.project_id and m.user_id = a)), '{}');
    if cardinality(approvers) = 0 then
      raise exception 'Nessun approvatore disponibile per questo task.' using errcode = 'TA002';
    end if;
    update public.task_approval_states set status = 'pending', approver_ids = approvers, approval_required = true,
      requested_by = auth.uid(), requested_at = now(), note = decision_note, decided_by = null, decided_at = null
    where task_id = task.id;
    update public.tasks set awaiting_approval = true where id = task.id;
    perform private.log_approval_event(task, 'request', state.version, decision_note);
    insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id, title)
    select task.account_id, a, 'task_approval_requested', 'task', task.id, task.project_id, task.id, task.name
    from unnest(approvers) a where a <> auth.uid();
    return;
  end if;

  if p_action not in ('approve', 'changes', 'confirm')
     or (p_action in ('approve', 'changes') and state.status <> 'pending')
     or (p_action = 'confirm' and state.status <> 'verification_required') then
    raise exception 'Azione di approvazione non valida.' using errcode = 'TA002';
  end if;
  perform private.require_approval_policy(task, state);
  perform private.require_approver(state);
  if p_action = 'changes' and decision_note is null then
    raise exception 'Indica le modifiche richieste.' using errcode = 'TA006';
  end if;
  update public.task_approval_states
  set status = case p_action when 'changes' then 'changes_requested' else 'approved' end,
      approved_version = case p_action when 'changes' then approved_version else version end,
      decided_by = auth.uid(), decided_at = now(), note = decision_note
  where task_id = task.id;
  perform private.log_approval_event(task, p_action, state.version, decision_note);
  if p_action = 'approve' then
    update public.tasks set awaiting_approval = false where id = task.id returning * into task;
    perform private.send_approved_task_to_queue(task);
  end if;
  if p_action <> 'confirm' and task.user_id is not null and task.user_id <> auth.uid() then
    insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id, title, body)
    values (task.account_id, task.user_id,
            case p_action when 'approve' then 'task_approval_approved' else 'task_approval_changes_requested' end,
            'task', task.id, task.project_id, task.id, task.name, decision_note);
  end if;
end
$$;

-- The AI review an approver generated on their computer, stored for the
-- version it read; the version stays (a review is not a content change).
drop function public.save_task_approval_ai_review(uuid, uuid, text, text, jsonb, text, integer);
create function public.save_task_approval_ai_review(p_task_id uuid, p_expected_version integer, p_agent_id uuid,
                                                    p_provider text, p_model text, p_report jsonb,
                                                    p_repository jsonb default null)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id, 'read');
  state public.task_approval_states := private.require_approval_version(task, p_expected_version);
  agent_name text := (select name from public.agents where id = p_agent_id and account_id = task.account_id);
  review jsonb;
begin
  perform private.require_approval_policy(task, state);
  perform private.require_approver(state);
  if agent_name is null then
    raise exception 'Agente non disponibile nel progetto.' using errcode = 'TA007';
  end if;
  if jsonb_typeof(p_report) is distinct from 'object' or jsonb_typeof(p_report -> 'summary') is distinct from 'string'
     or length(btrim(p_report ->> 'summary')) not between 1 and 2000
     or jsonb_typeof(p_report -> 'evidence') is distinct from 'array'
     or jsonb_array_length(p_report -> 'evidence') not between 1 and 20 then
    raise exception 'Il parere AI è incompleto o privo di evidenze dal codice.' using errcode = 'TA008';
  end if;
  review := jsonb_build_object(
    'version', state.version, 'agent_id', p_agent_id, 'agent_name', agent_name,
    'provider', left(coalesce(p_provider, ''), 100), 'model', left(coalesce(p_model, ''), 200), 'created_at', now(),
    'repository', jsonb_build_object('head', left(p_repository ->> 'head', 100), 'branch', left(p_repository ->> 'branch', 200)),
    'report', p_report);
  update public.task_approval_states set ai_review = review where task_id = state.task_id;
  perform private.log_approval_event(task, 'ai_review', state.version, null);
  return review;
end
$$;
