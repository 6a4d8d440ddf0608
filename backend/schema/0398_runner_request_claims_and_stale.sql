-- A runner serves an agent run or a merge only after the one call that
-- moves it from pending to running answered true, so two windows (or two
-- computers of the owner) that both see the new row never run it twice.
-- Whether a request went stale is decided here, by the backend's clock:
-- a watcher's own clock may run minutes off, and it would fail live runs.

create function private.runner_request_stale_after() returns interval
language sql immutable
as $$ select interval '120 seconds' $$;

create function public.claim_agent_run_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.claim_runner_request('agent_run_requests', p_request_id) $$;

-- The merge is claimed with the settings the runner will apply; other
-- settings mean the runner read a stale copy, and nothing is claimed.
create function public.claim_desktop_merge_request(p_request_id uuid, p_expected_settings jsonb) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  request public.desktop_merge_requests;
begin
  select * into request from public.desktop_merge_requests
  where id = p_request_id and runner_user_id = private.require_approved_user();
  if not found or private.merge_settings(request.merge_target_branch, request.merge_delete_source)
                  is distinct from private.merge_settings(p_expected_settings ->> 'merge_target_branch',
                                                          (p_expected_settings ->> 'merge_delete_source')::boolean) then
    return false;
  end if;
  return private.claim_runner_request('desktop_merge_requests', p_request_id);
end
$$;

-- The requester (or the runner's owner) fails a request nobody refreshed
-- for two minutes. The answer says whether this call failed it.
create function private.fail_stale_runner_request(p_table text, p_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  failed boolean;
begin
  execute format('update public.%I set status = ''failed''
                  where id = $1 and $2 in (runner_user_id, requested_by)
                    and status in (''pending'', ''running'') and updated_at < now() - $3
                  returning true', p_table)
    into failed using p_id, private.require_approved_user(), private.runner_request_stale_after();
  return coalesce(failed, false);
end
$$;
revoke execute on function private.fail_stale_runner_request(text, uuid) from public, anon, authenticated;

create function public.fail_stale_agent_run_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.fail_stale_runner_request('agent_run_requests', p_request_id) $$;

create function public.fail_stale_desktop_merge_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.fail_stale_runner_request('desktop_merge_requests', p_request_id) $$;

select private.open_to_members('claim_agent_run_request(uuid)', 'claim_desktop_merge_request(uuid, jsonb)',
    'fail_stale_agent_run_request(uuid)', 'fail_stale_desktop_merge_request(uuid)');
