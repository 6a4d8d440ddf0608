-- A delegation the persona proposes in an answer (let a task's agents work on
-- it with the persona's instruction) becomes an autonomy action of the
-- answer's owner when their Autopilot is on for the task's project, as that
-- project's rules say for delegations: "prepare" (the default) keeps it
-- prepared until the owner approves it, "execute" makes it ready at once for
-- the owner's computer to claim, "observe" makes nothing (the answer only
-- advises). With Autopilot off the answer's own action is all there is. The
-- action remembers its place among the answer's actions, so the chat shows
-- it on the right proposal.
alter table public.office_autonomy_actions
  add column action_index integer check (action_index >= 0);

create function private.autonomy_actions_of_answer() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
declare
  proposed jsonb;
  place bigint;
  task public.tasks;
  mode text;
begin
  for proposed, place in
    select a.value, a.ordinality - 1 from jsonb_array_elements(new.actions) with ordinality as a
  loop
    continue when jsonb_typeof(proposed) <> 'object' or proposed ->> 'type' is distinct from 'delegate'
      or coalesce(btrim(proposed ->> 'instruction'), '') = '';
    select t.* into task from public.tasks t
    where t.id = case when proposed ->> 'taskId' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                      then (proposed ->> 'taskId')::uuid end
      and t.account_id = new.account_id and t.archived_at is null
      and t.project_id::text = coalesce(proposed ->> 'projectId', t.project_id::text);
    continue when task.id is null;
    select coalesce(r.rules ->> 'delegate', 'prepare') into mode from public.office_autonomy_rules r
    where r.account_id = new.account_id and r.user_id = new.user_id and r.project_id = task.project_id and r.enabled;
    continue when mode is null or mode not in ('prepare', 'execute');
    insert into public.office_autonomy_actions
      (account_id, user_id, message_id, action_index, project_id, status, approved, action)
    values (new.account_id, new.user_id, new.id, place, task.project_id,
            case mode when 'execute' then 'ready' else 'prepared' end, mode = 'execute',
            jsonb_build_object('type', 'delegate', 'projectId', task.project_id, 'taskId', task.id,
                               'instruction', left(btrim(proposed ->> 'instruction'), 4000)));
  end loop;
  return null;
end
$$;

create trigger office_brain_messages_autonomy_actions after insert on public.office_brain_messages
  for each row when (new.role = 'assistant' and jsonb_typeof(new.actions) = 'array')
  execute function private.autonomy_actions_of_answer();

revoke execute on function private.autonomy_actions_of_answer() from public;
