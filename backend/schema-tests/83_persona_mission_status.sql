-- A mission's owner pauses, resumes and completes it; nobody else changes
-- it, and its summary is not the owner's to write.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bruno'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice', 'bruno');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
select tests.act_as_operator();
alter table ids add column mission uuid;
insert into office_brain_missions (account_id, user_id, project_id, goal)
  values (tests.account('Alfa'), tests.uid('alice'), (select project from ids), 'Seguire il tetto');
update ids set mission = (select id from office_brain_missions where goal = 'Seguire il tetto');
grant select on ids to authenticated;

select is((select status from office_brain_missions where id = (select mission from ids)), 'active',
  'a new mission is active');

select tests.allowed('alice', $$update office_brain_missions set status = 'paused' where id = (select mission from ids)$$,
  'its owner pauses it');
select is((select status from office_brain_missions where id = (select mission from ids)), 'paused', 'and it is paused');
select tests.allowed('alice', $$update office_brain_missions set status = 'completed' where id = (select mission from ids)$$,
  'its owner completes it');

select tests.refused('alice', $$update office_brain_missions set status = 'forgotten' where id = (select mission from ids)$$,
  '23514', null, 'a status that does not exist is refused');
select tests.refused('alice', $$update office_brain_missions set summary = 'Tutto bene' where id = (select mission from ids)$$,
  '42501', null, 'the summary is the observation''s to write');
select tests.refused('alice', $$update office_brain_missions set last_checked_at = now() where id = (select mission from ids)$$,
  '42501', null, 'and so is the time of the last look');

select tests.allowed('bruno', $$update office_brain_missions set status = 'active' where id = (select mission from ids)$$,
  'a colleague''s update runs');
select tests.allowed('mallory', $$update office_brain_missions set status = 'active' where id = (select mission from ids)$$,
  'an outsider''s update runs');
select is((select status from office_brain_missions where id = (select mission from ids)), 'completed',
  'but changes nothing of another person''s mission');

select * from finish();
rollback;
