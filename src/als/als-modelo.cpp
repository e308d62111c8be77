// The Live Set templates. Indentation is by tabs, as the program that reads these files
// writes them. Generated once from a description of the format and kept by hand since;
// docs/als.md lists what is known and what is guessed.
#include "als/als-modelo.h"

namespace als {

// An empty set: two return tracks, the main track (tempo automation pointing at Id 8), eight scenes.
const char* const BASE =
    R"ALS(<?xml version="1.0" encoding="UTF-8"?>
<Ableton MajorVersion="5" MinorVersion="12.0_12203" SchemaChangeCount="3" Creator="Ableton Live 12.2.5" Revision="5b6b0bb0b4bc8a0dcc3c2f8db7a0e94c9d3b7a25">
	<LiveSet>
		<NextPointeeId Value="22609" />
		<OverwriteProtectionNumber Value="3074" />
		<LomId Value="0" />
		<LomIdView Value="0" />
		<Tracks>
			<ReturnTrack Id="2">
				<LomId Value="0" />
				<LomIdView Value="0" />
				<IsContentSelectedInDocument Value="false" />
				<PreferredContentViewMode Value="0" />
				<TrackDelay>
					<Value Value="0" />
					<IsValueSampleBased Value="false" />
				</TrackDelay>
				<Name>
					<EffectiveName Value="A-Reverb" />
					<UserName Value="A-Reverb" />
					<Annotation Value="" />
					<MemorizedFirstClipName Value="" />
				</Name>
				<Color Value="18" />
				<AutomationEnvelopes>
					<Envelopes />
				</AutomationEnvelopes>
				<TrackGroupId Value="-1" />
				<TrackUnfolded Value="true" />
				<DevicesListWrapper LomId="0" />
				<ClipSlotsListWrapper LomId="0" />
				<ArrangementClipsListWrapper LomId="0" />
				<TakeLanesListWrapper LomId="0" />
				<ViewData Value="{}" />
				<TakeLanes>
					<TakeLanes />
					<AreTakeLanesFolded Value="true" />
				</TakeLanes>
				<LinkedTrackGroupId Value="-1" />
				<DeviceChain>
					<AutomationLanes>
						<AutomationLanes>
							<AutomationLane Id="0">
								<SelectedDevice Value="0" />
								<SelectedEnvelope Value="0" />
								<IsContentSelectedInDocument Value="false" />
								<LaneHeight Value="68" />
							</AutomationLane>
						</AutomationLanes>
						<AreAdditionalAutomationLanesFolded Value="false" />
					</AutomationLanes>
					<ClipEnvelopeChooserViewState>
						<SelectedDevice Value="0" />
						<SelectedEnvelope Value="0" />
						<PreferModulationVisible Value="false" />
					</ClipEnvelopeChooserViewState>
					<AudioInputRouting>
						<Target Value="AudioIn/None" />
						<UpperDisplayString Value="No Input" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</AudioInputRouting>
					<MidiInputRouting>
						<Target Value="MidiIn/External.All/-1" />
						<UpperDisplayString Value="Ext: All Ins" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</MidiInputRouting>
					<AudioOutputRouting>
						<Target Value="AudioOut/Main" />
						<UpperDisplayString Value="Main" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</AudioOutputRouting>
					<MidiOutputRouting>
						<Target Value="MidiOut/None" />
						<UpperDisplayString Value="None" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</MidiOutputRouting>
					<Mixer>
						<LomId Value="0" />
						<LomIdView Value="0" />
						<IsExpanded Value="true" />
						<BreakoutIsExpanded Value="false" />
						<On>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="20">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</On>
						<ModulationSourceCount Value="0" />
						<ParametersListWrapper LomId="0" />
						<Pointee Id="21" />
						<LastSelectedTimeableIndex Value="0" />
						<LastSelectedClipEnvelopeIndex Value="0" />
						<LastPresetRef>
							<Value />
						</LastPresetRef>
						<LockedScripts />
						<IsFolded Value="false" />
						<ShouldShowPresetName Value="false" />
						<UserName Value="" />
						<Annotation Value="" />
						<SourceContext>
							<Value />
						</SourceContext>
						<MpePitchBendUsesTuning Value="true" />
						<ViewData Value="{}" />
						<OverwriteProtectionNumber Value="3074" />
						<Sends>
							<TrackSendHolder Id="0">
								<Send>
									<LomId Value="0" />
									<Manual Value="0.0003162277571" />
									<MidiControllerRange>
										<Min Value="0.0003162277571" />
										<Max Value="1" />
									</MidiControllerRange>
									<AutomationTarget Id="22">
										<LockEnvelope Value="0" />
									</AutomationTarget>
									<ModulationTarget Id="23">
										<LockEnvelope Value="0" />
									</ModulationTarget>
								</Send>
								<EnabledByUser Value="false" />
							</TrackSendHolder>
							<TrackSendHolder Id="1">
								<Send>
									<LomId Value="0" />
									<Manual Value="0.0003162277571" />
									<MidiControllerRange>
										<Min Value="0.0003162277571" />
										<Max Value="1" />
									</MidiControllerRange>
									<AutomationTarget Id="24">
										<LockEnvelope Value="0" />
									</AutomationTarget>
									<ModulationTarget Id="25">
										<LockEnvelope Value="0" />
									</ModulationTarget>
								</Send>
								<EnabledByUser Value="false" />
							</TrackSendHolder>
						</Sends>
						<Speaker>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="26">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</Speaker>
						<SoloSink Value="false" />
						<PanMode Value="0" />
						<Pan>
							<LomId Value="0" />
							<Manual Value="0" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="27">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="28">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</Pan>
						<SplitStereoPanL>
							<LomId Value="0" />
							<Manual Value="-1" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="29">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="30">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</SplitStereoPanL>
						<SplitStereoPanR>
							<LomId Value="0" />
							<Manual Value="1" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="31">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="32">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</SplitStereoPanR>
						<Volume>
							<LomId Value="0" />
							<Manual Value="1" />
							<MidiControllerRange>
								<Min Value="0.0003162277571" />
								<Max Value="1.99526238" />
							</MidiControllerRange>
							<AutomationTarget Id="33">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="34">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</Volume>
						<ViewStateSesstionTrackWidth Value="93" />
						<CrossFadeState>
							<LomId Value="0" />
							<Manual Value="1" />
							<AutomationTarget Id="35">
								<LockEnvelope Value="0" />
							</AutomationTarget>
						</CrossFadeState>
						<SendsListWrapper LomId="0" />
					</Mixer>
					<DeviceChain>
						<Devices />
						<SignalModulations />
					</DeviceChain>
					<FreezeSequencer>
						<LomId Value="0" />
						<LomIdView Value="0" />
						<IsExpanded Value="true" />
						<BreakoutIsExpanded Value="false" />
						<On>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="36">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</On>
						<ModulationSourceCount Value="0" />
						<ParametersListWrapper LomId="0" />
						<Pointee Id="37" />
						<LastSelectedTimeableIndex Value="0" />
						<LastSelectedClipEnvelopeIndex Value="0" />
						<LastPresetRef>
							<Value />
						</LastPresetRef>
						<LockedScripts />
						<IsFolded Value="false" />
						<ShouldShowPresetName Value="false" />
						<UserName Value="" />
						<Annotation Value="" />
						<SourceContext>
							<Value />
						</SourceContext>
						<MpePitchBendUsesTuning Value="true" />
						<ViewData Value="{}" />
						<OverwriteProtectionNumber Value="3074" />
						<ClipSlotList />
						<MonitoringEnum Value="1" />
						<KeepRecordMonitoringLatency Value="true" />
						<Sample>
							<ArrangerAutomation>
								<Events />
								<AutomationTransformViewState>
									<IsTransformPending Value="false" />
									<TimeAndValueTransforms />
								</AutomationTransformViewState>
							</ArrangerAutomation>
						</Sample>
						<VolumeModulationTarget Id="38">
							<LockEnvelope Value="0" />
						</VolumeModulationTarget>
						<TranspositionModulationTarget Id="39">
							<LockEnvelope Value="0" />
						</TranspositionModulationTarget>
						<TransientEnvelopeModulationTarget Id="108">
							<LockEnvelope Value="0" />
						</TransientEnvelopeModulationTarget>
						<GrainSizeModulationTarget Id="40">
							<LockEnvelope Value="0" />
						</GrainSizeModulationTarget>
						<FluxModulationTarget Id="41">
							<LockEnvelope Value="0" />
						</FluxModulationTarget>
						<SampleOffsetModulationTarget Id="42">
							<LockEnvelope Value="0" />
						</SampleOffsetModulationTarget>
						<ComplexProFormantsModulationTarget Id="109">
							<LockEnvelope Value="0" />
						</ComplexProFormantsModulationTarget>
						<ComplexProEnvelopeModulationTarget Id="110">
							<LockEnvelope Value="0" />
						</ComplexProEnvelopeModulationTarget>
						<PitchViewScrollPosition Value="-1073741824" />
						<SampleOffsetModulationScrollPosition Value="-1073741824" />
						<Recorder>
							<IsArmed Value="false" />
							<TakeCounter Value="1" />
						</Recorder>
					</FreezeSequencer>
				</DeviceChain>
			</ReturnTrack>
			<ReturnTrack Id="3">
				<LomId Value="0" />
				<LomIdView Value="0" />
				<IsContentSelectedInDocument Value="false" />
				<PreferredContentViewMode Value="0" />
				<TrackDelay>
					<Value Value="0" />
					<IsValueSampleBased Value="false" />
				</TrackDelay>
				<Name>
					<EffectiveName Value="B-Delay" />
					<UserName Value="B-Delay" />
					<Annotation Value="" />
					<MemorizedFirstClipName Value="" />
				</Name>
				<Color Value="18" />
				<AutomationEnvelopes>
					<Envelopes />
				</AutomationEnvelopes>
				<TrackGroupId Value="-1" />
				<TrackUnfolded Value="true" />
				<DevicesListWrapper LomId="0" />
				<ClipSlotsListWrapper LomId="0" />
				<ArrangementClipsListWrapper LomId="0" />
				<TakeLanesListWrapper LomId="0" />
				<ViewData Value="{}" />
				<TakeLanes>
					<TakeLanes />
					<AreTakeLanesFolded Value="true" />
				</TakeLanes>
				<LinkedTrackGroupId Value="-1" />
				<DeviceChain>
					<AutomationLanes>
						<AutomationLanes>
							<AutomationLane Id="0">
								<SelectedDevice Value="0" />
								<SelectedEnvelope Value="0" />
								<IsContentSelectedInDocument Value="false" />
								<LaneHeight Value="68" />
							</AutomationLane>
						</AutomationLanes>
						<AreAdditionalAutomationLanesFolded Value="false" />
					</AutomationLanes>
					<ClipEnvelopeChooserViewState>
						<SelectedDevice Value="0" />
						<SelectedEnvelope Value="0" />
						<PreferModulationVisible Value="false" />
					</ClipEnvelopeChooserViewState>
					<AudioInputRouting>
						<Target Value="AudioIn/None" />
						<UpperDisplayString Value="No Input" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</AudioInputRouting>
					<MidiInputRouting>
						<Target Value="MidiIn/External.All/-1" />
						<UpperDisplayString Value="Ext: All Ins" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</MidiInputRouting>
					<AudioOutputRouting>
						<Target Value="AudioOut/Main" />
						<UpperDisplayString Value="Main" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</AudioOutputRouting>
					<MidiOutputRouting>
						<Target Value="MidiOut/None" />
						<UpperDisplayString Value="None" />
						<LowerDisplayString Value="" />
						<MpeSettings>
							<ZoneType Value="0" />
							<FirstNoteChannel Value="1" />
							<LastNoteChannel Value="15" />
						</MpeSettings>
						<MpePitchBendUsesTuning Value="true" />
					</MidiOutputRouting>
					<Mixer>
						<LomId Value="0" />
						<LomIdView Value="0" />
						<IsExpanded Value="true" />
						<BreakoutIsExpanded Value="false" />
						<On>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="43">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</On>
						<ModulationSourceCount Value="0" />
						<ParametersListWrapper LomId="0" />
						<Pointee Id="44" />
						<LastSelectedTimeableIndex Value="0" />
						<LastSelectedClipEnvelopeIndex Value="0" />
						<LastPresetRef>
							<Value />
						</LastPresetRef>
						<LockedScripts />
						<IsFolded Value="false" />
						<ShouldShowPresetName Value="false" />
						<UserName Value="" />
						<Annotation Value="" />
						<SourceContext>
							<Value />
						</SourceContext>
						<MpePitchBendUsesTuning Value="true" />
						<ViewData Value="{}" />
						<OverwriteProtectionNumber Value="3074" />
						<Sends>
							<TrackSendHolder Id="0">
								<Send>
									<LomId Value="0" />
									<Manual Value="0.0003162277571" />
									<MidiControllerRange>
										<Min Value="0.0003162277571" />
										<Max Value="1" />
									</MidiControllerRange>
									<AutomationTarget Id="45">
										<LockEnvelope Value="0" />
									</AutomationTarget>
									<ModulationTarget Id="46">
										<LockEnvelope Value="0" />
)ALS"
    R"ALS(									</ModulationTarget>
								</Send>
								<EnabledByUser Value="false" />
							</TrackSendHolder>
							<TrackSendHolder Id="1">
								<Send>
									<LomId Value="0" />
									<Manual Value="0.0003162277571" />
									<MidiControllerRange>
										<Min Value="0.0003162277571" />
										<Max Value="1" />
									</MidiControllerRange>
									<AutomationTarget Id="47">
										<LockEnvelope Value="0" />
									</AutomationTarget>
									<ModulationTarget Id="48">
										<LockEnvelope Value="0" />
									</ModulationTarget>
								</Send>
								<EnabledByUser Value="false" />
							</TrackSendHolder>
						</Sends>
						<Speaker>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="49">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</Speaker>
						<SoloSink Value="false" />
						<PanMode Value="0" />
						<Pan>
							<LomId Value="0" />
							<Manual Value="0" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="50">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="51">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</Pan>
						<SplitStereoPanL>
							<LomId Value="0" />
							<Manual Value="-1" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="52">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="53">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</SplitStereoPanL>
						<SplitStereoPanR>
							<LomId Value="0" />
							<Manual Value="1" />
							<MidiControllerRange>
								<Min Value="-1" />
								<Max Value="1" />
							</MidiControllerRange>
							<AutomationTarget Id="54">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="55">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</SplitStereoPanR>
						<Volume>
							<LomId Value="0" />
							<Manual Value="1" />
							<MidiControllerRange>
								<Min Value="0.0003162277571" />
								<Max Value="1.99526238" />
							</MidiControllerRange>
							<AutomationTarget Id="56">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<ModulationTarget Id="57">
								<LockEnvelope Value="0" />
							</ModulationTarget>
						</Volume>
						<ViewStateSesstionTrackWidth Value="93" />
						<CrossFadeState>
							<LomId Value="0" />
							<Manual Value="1" />
							<AutomationTarget Id="58">
								<LockEnvelope Value="0" />
							</AutomationTarget>
						</CrossFadeState>
						<SendsListWrapper LomId="0" />
					</Mixer>
					<DeviceChain>
						<Devices />
						<SignalModulations />
					</DeviceChain>
					<FreezeSequencer>
						<LomId Value="0" />
						<LomIdView Value="0" />
						<IsExpanded Value="true" />
						<BreakoutIsExpanded Value="false" />
						<On>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="59">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</On>
						<ModulationSourceCount Value="0" />
						<ParametersListWrapper LomId="0" />
						<Pointee Id="60" />
						<LastSelectedTimeableIndex Value="0" />
						<LastSelectedClipEnvelopeIndex Value="0" />
						<LastPresetRef>
							<Value />
						</LastPresetRef>
						<LockedScripts />
						<IsFolded Value="false" />
						<ShouldShowPresetName Value="false" />
						<UserName Value="" />
						<Annotation Value="" />
						<SourceContext>
							<Value />
						</SourceContext>
						<MpePitchBendUsesTuning Value="true" />
						<ViewData Value="{}" />
						<OverwriteProtectionNumber Value="3074" />
						<ClipSlotList />
						<MonitoringEnum Value="1" />
						<KeepRecordMonitoringLatency Value="true" />
						<Sample>
							<ArrangerAutomation>
								<Events />
								<AutomationTransformViewState>
									<IsTransformPending Value="false" />
									<TimeAndValueTransforms />
								</AutomationTransformViewState>
							</ArrangerAutomation>
						</Sample>
						<VolumeModulationTarget Id="61">
							<LockEnvelope Value="0" />
						</VolumeModulationTarget>
						<TranspositionModulationTarget Id="62">
							<LockEnvelope Value="0" />
						</TranspositionModulationTarget>
						<TransientEnvelopeModulationTarget Id="111">
							<LockEnvelope Value="0" />
						</TransientEnvelopeModulationTarget>
						<GrainSizeModulationTarget Id="63">
							<LockEnvelope Value="0" />
						</GrainSizeModulationTarget>
						<FluxModulationTarget Id="64">
							<LockEnvelope Value="0" />
						</FluxModulationTarget>
						<SampleOffsetModulationTarget Id="65">
							<LockEnvelope Value="0" />
						</SampleOffsetModulationTarget>
						<ComplexProFormantsModulationTarget Id="112">
							<LockEnvelope Value="0" />
						</ComplexProFormantsModulationTarget>
						<ComplexProEnvelopeModulationTarget Id="113">
							<LockEnvelope Value="0" />
						</ComplexProEnvelopeModulationTarget>
						<PitchViewScrollPosition Value="-1073741824" />
						<SampleOffsetModulationScrollPosition Value="-1073741824" />
						<Recorder>
							<IsArmed Value="false" />
							<TakeCounter Value="1" />
						</Recorder>
					</FreezeSequencer>
				</DeviceChain>
			</ReturnTrack>
		</Tracks>
		<MainTrack>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsContentSelectedInDocument Value="false" />
			<PreferredContentViewMode Value="0" />
			<TrackDelay>
				<Value Value="0" />
				<IsValueSampleBased Value="false" />
			</TrackDelay>
			<Name>
				<EffectiveName Value="Main" />
				<UserName Value="" />
				<Annotation Value="" />
				<MemorizedFirstClipName Value="" />
			</Name>
			<Color Value="-1" />
			<AutomationEnvelopes>
				<Envelopes>
					<AutomationEnvelope Id="0">
						<EnvelopeTarget>
							<PointeeId Value="8" />
						</EnvelopeTarget>
						<Automation>
							<Events>
								<FloatEvent Id="1" Time="-63072000" Value="127" />
							</Events>
							<AutomationTransformViewState>
								<IsTransformPending Value="false" />
								<TimeAndValueTransforms />
							</AutomationTransformViewState>
						</Automation>
					</AutomationEnvelope>
					<AutomationEnvelope Id="1">
						<EnvelopeTarget>
							<PointeeId Value="10" />
						</EnvelopeTarget>
						<Automation>
							<Events>
								<EnumEvent Id="2" Time="-63072000" Value="201" />
							</Events>
							<AutomationTransformViewState>
								<IsTransformPending Value="false" />
								<TimeAndValueTransforms />
							</AutomationTransformViewState>
						</Automation>
					</AutomationEnvelope>
				</Envelopes>
			</AutomationEnvelopes>
			<TrackGroupId Value="-1" />
			<TrackUnfolded Value="true" />
			<DevicesListWrapper LomId="0" />
			<ClipSlotsListWrapper LomId="0" />
			<ArrangementClipsListWrapper LomId="0" />
			<TakeLanesListWrapper LomId="0" />
			<ViewData Value="{}" />
			<TakeLanes>
				<TakeLanes />
				<AreTakeLanesFolded Value="true" />
			</TakeLanes>
			<LinkedTrackGroupId Value="-1" />
			<DeviceChain>
				<AutomationLanes>
					<AutomationLanes>
						<AutomationLane Id="0">
							<SelectedDevice Value="0" />
							<SelectedEnvelope Value="0" />
							<IsContentSelectedInDocument Value="false" />
							<LaneHeight Value="68" />
						</AutomationLane>
					</AutomationLanes>
					<AreAdditionalAutomationLanesFolded Value="false" />
				</AutomationLanes>
				<ClipEnvelopeChooserViewState>
					<SelectedDevice Value="0" />
					<SelectedEnvelope Value="0" />
					<PreferModulationVisible Value="false" />
				</ClipEnvelopeChooserViewState>
				<AudioInputRouting>
					<Target Value="AudioIn/External/S0" />
					<UpperDisplayString Value="Ext. In" />
					<LowerDisplayString Value="1/2" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</AudioInputRouting>
				<MidiInputRouting>
					<Target Value="MidiIn/External.All/-1" />
					<UpperDisplayString Value="Ext: All Ins" />
					<LowerDisplayString Value="" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</MidiInputRouting>
				<AudioOutputRouting>
					<Target Value="AudioOut/External/S0" />
					<UpperDisplayString Value="Ext. Out" />
					<LowerDisplayString Value="1/2" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</AudioOutputRouting>
				<MidiOutputRouting>
					<Target Value="MidiOut/None" />
					<UpperDisplayString Value="None" />
					<LowerDisplayString Value="" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</MidiOutputRouting>
				<Mixer>
					<LomId Value="0" />
					<LomIdView Value="0" />
					<IsExpanded Value="true" />
					<BreakoutIsExpanded Value="false" />
					<On>
						<LomId Value="0" />
						<Manual Value="true" />
						<AutomationTarget Id="66">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<MidiCCOnOffThresholds>
							<Min Value="64" />
							<Max Value="127" />
						</MidiCCOnOffThresholds>
					</On>
					<ModulationSourceCount Value="0" />
					<ParametersListWrapper LomId="0" />
					<Pointee Id="67" />
					<LastSelectedTimeableIndex Value="0" />
					<LastSelectedClipEnvelopeIndex Value="0" />
					<LastPresetRef>
						<Value />
					</LastPresetRef>
					<LockedScripts />
					<IsFolded Value="false" />
					<ShouldShowPresetName Value="false" />
					<UserName Value="" />
					<Annotation Value="" />
					<SourceContext>
						<Value />
					</SourceContext>
					<MpePitchBendUsesTuning Value="true" />
					<ViewData Value="{}" />
					<OverwriteProtectionNumber Value="3074" />
					<Sends />
					<Speaker>
						<LomId Value="0" />
						<Manual Value="true" />
						<AutomationTarget Id="68">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<MidiCCOnOffThresholds>
							<Min Value="64" />
							<Max Value="127" />
						</MidiCCOnOffThresholds>
					</Speaker>
					<SoloSink Value="false" />
					<PanMode Value="0" />
					<Pan>
						<LomId Value="0" />
						<Manual Value="0" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="69">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="70">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Pan>
					<SplitStereoPanL>
						<LomId Value="0" />
						<Manual Value="-1" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="71">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="72">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</SplitStereoPanL>
					<SplitStereoPanR>
						<LomId Value="0" />
						<Manual Value="1" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="73">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="74">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</SplitStereoPanR>
					<Volume>
						<LomId Value="0" />
						<Manual Value="1" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1.99526238" />
						</MidiControllerRange>
						<AutomationTarget Id="75">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="76">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Volume>
					<ViewStateSesstionTrackWidth Value="93" />
					<CrossFadeState>
						<LomId Value="0" />
						<Manual Value="1" />
						<AutomationTarget Id="77">
							<LockEnvelope Value="0" />
						</AutomationTarget>
					</CrossFadeState>
					<SendsListWrapper LomId="0" />
					<Tempo>
						<LomId Value="0" />
						<Manual Value="127" />
						<MidiControllerRange>
							<Min Value="60" />
							<Max Value="200" />
						</MidiControllerRange>
						<AutomationTarget Id="8">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="9">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Tempo>
					<TimeSignature>
						<LomId Value="0" />
						<Manual Value="201" />
						<AutomationTarget Id="10">
							<LockEnvelope Value="0" />
						</AutomationTarget>
					</TimeSignature>
					<GlobalGrooveAmount>
						<LomId Value="0" />
						<Manual Value="100" />
						<MidiControllerRange>
							<Min Value="0" />
							<Max Value="131.25" />
						</MidiControllerRange>
						<AutomationTarget Id="78">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="79">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</GlobalGrooveAmount>
					<CrossFade>
						<LomId Value="0" />
						<Manual Value="0" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="80">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="81">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</CrossFade>
					<TempoAutomationViewBottom Value="60" />
					<TempoAutomationViewTop Value="200" />
				</Mixer>
				<FreezeSequencer>
					<AudioSequencer Id="0">
						<LomId Value="0" />
						<LomIdView Value="0" />
						<IsExpanded Value="true" />
						<BreakoutIsExpanded Value="false" />
						<On>
							<LomId Value="0" />
							<Manual Value="true" />
							<AutomationTarget Id="82">
								<LockEnvelope Value="0" />
							</AutomationTarget>
							<MidiCCOnOffThresholds>
								<Min Value="64" />
								<Max Value="127" />
							</MidiCCOnOffThresholds>
						</On>
						<ModulationSourceCount Value="0" />
						<ParametersListWrapper LomId="0" />
						<Pointee Id="83" />
						<LastSelectedTimeableIndex Value="0" />
						<LastSelectedClipEnvelopeIndex Value="0" />
						<LastPresetRef>
							<Value />
						</LastPresetRef>
						<LockedScripts />
						<IsFolded Value="false" />
						<ShouldShowPresetName Value="false" />
)ALS"
    R"ALS(						<UserName Value="" />
						<Annotation Value="" />
						<SourceContext>
							<Value />
						</SourceContext>
						<MpePitchBendUsesTuning Value="true" />
						<ViewData Value="{}" />
						<OverwriteProtectionNumber Value="3074" />
						<ClipSlotList>
							<ClipSlot Id="0">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="1">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="2">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="3">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="4">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="5">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="6">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
							<ClipSlot Id="7">
								<LomId Value="0" />
								<ClipSlot>
									<Value />
								</ClipSlot>
								<HasStop Value="true" />
								<NeedRefreeze Value="true" />
							</ClipSlot>
						</ClipSlotList>
						<MonitoringEnum Value="1" />
						<KeepRecordMonitoringLatency Value="true" />
						<Sample>
							<ArrangerAutomation>
								<Events />
								<AutomationTransformViewState>
									<IsTransformPending Value="false" />
									<TimeAndValueTransforms />
								</AutomationTransformViewState>
							</ArrangerAutomation>
						</Sample>
						<VolumeModulationTarget Id="84">
							<LockEnvelope Value="0" />
						</VolumeModulationTarget>
						<TranspositionModulationTarget Id="85">
							<LockEnvelope Value="0" />
						</TranspositionModulationTarget>
						<TransientEnvelopeModulationTarget Id="114">
							<LockEnvelope Value="0" />
						</TransientEnvelopeModulationTarget>
						<GrainSizeModulationTarget Id="86">
							<LockEnvelope Value="0" />
						</GrainSizeModulationTarget>
						<FluxModulationTarget Id="87">
							<LockEnvelope Value="0" />
						</FluxModulationTarget>
						<SampleOffsetModulationTarget Id="88">
							<LockEnvelope Value="0" />
						</SampleOffsetModulationTarget>
						<ComplexProFormantsModulationTarget Id="115">
							<LockEnvelope Value="0" />
						</ComplexProFormantsModulationTarget>
						<ComplexProEnvelopeModulationTarget Id="116">
							<LockEnvelope Value="0" />
						</ComplexProEnvelopeModulationTarget>
						<PitchViewScrollPosition Value="-1073741824" />
						<SampleOffsetModulationScrollPosition Value="-1073741824" />
						<Recorder>
							<IsArmed Value="false" />
							<TakeCounter Value="1" />
						</Recorder>
					</AudioSequencer>
				</FreezeSequencer>
				<DeviceChain>
					<Devices />
					<SignalModulations />
				</DeviceChain>
			</DeviceChain>
		</MainTrack>
		<PreHearTrack>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsContentSelectedInDocument Value="false" />
			<PreferredContentViewMode Value="0" />
			<TrackDelay>
				<Value Value="0" />
				<IsValueSampleBased Value="false" />
			</TrackDelay>
			<Name>
				<EffectiveName Value="Master" />
				<UserName Value="" />
				<Annotation Value="" />
				<MemorizedFirstClipName Value="" />
			</Name>
			<Color Value="-1" />
			<AutomationEnvelopes>
				<Envelopes />
			</AutomationEnvelopes>
			<TrackGroupId Value="-1" />
			<TrackUnfolded Value="true" />
			<DevicesListWrapper LomId="0" />
			<ClipSlotsListWrapper LomId="0" />
			<ArrangementClipsListWrapper LomId="0" />
			<TakeLanesListWrapper LomId="0" />
			<ViewData Value="{}" />
			<TakeLanes>
				<TakeLanes />
				<AreTakeLanesFolded Value="true" />
			</TakeLanes>
			<LinkedTrackGroupId Value="-1" />
			<DeviceChain>
				<AutomationLanes>
					<AutomationLanes>
						<AutomationLane Id="0">
							<SelectedDevice Value="0" />
							<SelectedEnvelope Value="0" />
							<IsContentSelectedInDocument Value="false" />
							<LaneHeight Value="68" />
						</AutomationLane>
					</AutomationLanes>
					<AreAdditionalAutomationLanesFolded Value="false" />
				</AutomationLanes>
				<ClipEnvelopeChooserViewState>
					<SelectedDevice Value="0" />
					<SelectedEnvelope Value="0" />
					<PreferModulationVisible Value="false" />
				</ClipEnvelopeChooserViewState>
				<AudioInputRouting>
					<Target Value="AudioIn/External/S0" />
					<UpperDisplayString Value="Ext. In" />
					<LowerDisplayString Value="1/2" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</AudioInputRouting>
				<MidiInputRouting>
					<Target Value="MidiIn/External.All/-1" />
					<UpperDisplayString Value="Ext: All Ins" />
					<LowerDisplayString Value="" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</MidiInputRouting>
				<AudioOutputRouting>
					<Target Value="AudioOut/External/S0" />
					<UpperDisplayString Value="Ext. Out" />
					<LowerDisplayString Value="1/2" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</AudioOutputRouting>
				<MidiOutputRouting>
					<Target Value="MidiOut/None" />
					<UpperDisplayString Value="None" />
					<LowerDisplayString Value="" />
					<MpeSettings>
						<ZoneType Value="0" />
						<FirstNoteChannel Value="1" />
						<LastNoteChannel Value="15" />
					</MpeSettings>
					<MpePitchBendUsesTuning Value="true" />
				</MidiOutputRouting>
				<Mixer>
					<LomId Value="0" />
					<LomIdView Value="0" />
					<IsExpanded Value="true" />
					<BreakoutIsExpanded Value="false" />
					<On>
						<LomId Value="0" />
						<Manual Value="true" />
						<AutomationTarget Id="89">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<MidiCCOnOffThresholds>
							<Min Value="64" />
							<Max Value="127" />
						</MidiCCOnOffThresholds>
					</On>
					<ModulationSourceCount Value="0" />
					<ParametersListWrapper LomId="0" />
					<Pointee Id="90" />
					<LastSelectedTimeableIndex Value="0" />
					<LastSelectedClipEnvelopeIndex Value="0" />
					<LastPresetRef>
						<Value />
					</LastPresetRef>
					<LockedScripts />
					<IsFolded Value="false" />
					<ShouldShowPresetName Value="false" />
					<UserName Value="" />
					<Annotation Value="" />
					<SourceContext>
						<Value />
					</SourceContext>
					<MpePitchBendUsesTuning Value="true" />
					<ViewData Value="{}" />
					<OverwriteProtectionNumber Value="3074" />
					<Sends />
					<Speaker>
						<LomId Value="0" />
						<Manual Value="true" />
						<AutomationTarget Id="91">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<MidiCCOnOffThresholds>
							<Min Value="64" />
							<Max Value="127" />
						</MidiCCOnOffThresholds>
					</Speaker>
					<SoloSink Value="false" />
					<PanMode Value="0" />
					<Pan>
						<LomId Value="0" />
						<Manual Value="0" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="92">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="93">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Pan>
					<SplitStereoPanL>
						<LomId Value="0" />
						<Manual Value="-1" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="94">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="95">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</SplitStereoPanL>
					<SplitStereoPanR>
						<LomId Value="0" />
						<Manual Value="1" />
						<MidiControllerRange>
							<Min Value="-1" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="96">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="97">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</SplitStereoPanR>
					<Volume>
						<LomId Value="0" />
						<Manual Value="1" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1.99526238" />
						</MidiControllerRange>
						<AutomationTarget Id="98">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="99">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Volume>
					<ViewStateSesstionTrackWidth Value="93" />
					<CrossFadeState>
						<LomId Value="0" />
						<Manual Value="1" />
						<AutomationTarget Id="100">
							<LockEnvelope Value="0" />
						</AutomationTarget>
					</CrossFadeState>
					<SendsListWrapper LomId="0" />
				</Mixer>
				<DeviceChain>
					<Devices />
					<SignalModulations />
				</DeviceChain>
			</DeviceChain>
		</PreHearTrack>
		<SendsPre>
			<SendPreBool Id="0" Value="false" />
			<SendPreBool Id="1" Value="false" />
		</SendsPre>
		<Scenes>
			<Scene Id="0">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="1">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="2">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="3">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="4">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="5">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="6">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
			<Scene Id="7">
				<FollowAction>
					<FollowTime Value="4" />
					<IsLinked Value="true" />
					<LoopIterations Value="1" />
					<FollowActionA Value="4" />
					<FollowActionB Value="0" />
					<FollowChanceA Value="100" />
					<FollowChanceB Value="0" />
)ALS"
    R"ALS(					<JumpIndexA Value="0" />
					<JumpIndexB Value="0" />
					<FollowActionEnabled Value="false" />
				</FollowAction>
				<Name Value="" />
				<Annotation Value="" />
				<Color Value="-1" />
				<Tempo Value="120" />
				<IsTempoEnabled Value="false" />
				<TimeSignatureId Value="201" />
				<IsTimeSignatureEnabled Value="false" />
				<LomId Value="0" />
				<ClipSlotsListWrapper LomId="0" />
			</Scene>
		</Scenes>
		<Transport>
			<PhaseNudgeTempo Value="10" />
			<LoopOn Value="false" />
			<LoopStart Value="0" />
			<LoopLength Value="16" />
			<LoopIsSongStart Value="false" />
			<CurrentTime Value="0" />
			<PunchIn Value="false" />
			<PunchOut Value="false" />
			<MetronomeTickDuration Value="0" />
			<DrawMode Value="false" />
		</Transport>
		<SongMasterValues>
			<SessionScrollerPos X="0" Y="0" />
		</SongMasterValues>
		<GlobalQuantisation Value="4" />
		<AutoQuantisation Value="0" />
		<Grid>
			<FixedNumerator Value="1" />
			<FixedDenominator Value="16" />
			<GridIntervalPixel Value="20" />
			<Ntoles Value="2" />
			<SnapToGrid Value="true" />
			<Fixed Value="false" />
		</Grid>
		<ScaleInformation>
			<Root Value="0" />
			<Name Value="0" />
		</ScaleInformation>
		<InKey Value="false" />
		<SmpteFormat Value="0" />
		<TimeSelection>
			<AnchorTime Value="0" />
			<OtherTime Value="0" />
		</TimeSelection>
		<SequencerNavigator>
			<BeatTimeHelper>
				<CurrentZoom Value="0.0779131362" />
			</BeatTimeHelper>
			<ScrollerPos X="0" Y="0" />
			<ClientSize X="1140" Y="562" />
		</SequencerNavigator>
		<ViewStateLaunchPanel Value="false" />
		<ViewStateEnvelopePanel Value="false" />
		<ViewStateSamplePanel Value="false" />
		<ContentSplitterProperties>
			<Open Value="true" />
			<Size Value="180" />
		</ContentSplitterProperties>
		<ViewStateFxSlotCount Value="4" />
		<ViewStateSessionMixerHeight Value="120" />
		<Locators>
			<Locators />
		</Locators>
		<DetailClipKeyMidis />
		<TracksListWrapper LomId="0" />
		<VisibleTracksListWrapper LomId="0" />
		<ReturnTracksListWrapper LomId="0" />
		<ScenesListWrapper LomId="0" />
		<CuePointsListWrapper LomId="0" />
		<ChooserBar Value="0" />
		<Annotation Value="" />
		<SoloOrPflSavedValue Value="true" />
		<SoloInPlace Value="true" />
		<CrossfadeCurve Value="2" />
		<LatencyCompensation Value="2" />
		<HighlightedTrackIndex Value="0" />
		<GroovePool>
			<LomId Value="0" />
			<Grooves />
		</GroovePool>
		<AutomationMode Value="false" />
		<SnapAutomationToGrid Value="true" />
		<ArrangementOverdub Value="false" />
		<ColorSequenceIndex Value="0" />
		<AutoColorPickerForPlayerAndGroupTracks>
			<NextColorIndex Value="0" />
		</AutoColorPickerForPlayerAndGroupTracks>
		<AutoColorPickerForReturnAndMainTracks>
			<NextColorIndex Value="0" />
		</AutoColorPickerForReturnAndMainTracks>
		<ViewData Value="{}" />
		<MidiFoldIn Value="false" />
		<MidiFoldMode Value="0" />
		<MultiClipFocusMode Value="false" />
		<MultiClipLoopBarHeight Value="0" />
		<MidiPrelisten Value="false" />
		<LinkedTrackGroups />
		<AccidentalSpellingPreference Value="3" />
		<PreferFlatRootNote Value="false" />
		<UseWarperLegacyHiQMode Value="false" />
		<VideoWindowRect Top="-2147483648" Left="-2147483648" Bottom="-2147483648" Right="-2147483648" />
		<ShowVideoWindow Value="true" />
		<TrackHeaderWidth Value="93" />
		<ViewStates>
			<SessionIO Value="1" />
			<SessionSends Value="1" />
			<SessionReturns Value="1" />
			<SessionMixer Value="1" />
			<SessionTrackDelay Value="0" />
			<SessionCrossFade Value="0" />
			<SessionShowOverView Value="0" />
			<ArrangerIO Value="1" />
			<ArrangerReturns Value="1" />
			<ArrangerMixer Value="1" />
			<ArrangerTrackDelay Value="0" />
			<ArrangerShowOverView Value="1" />
		</ViewStates>
	</LiveSet>
</Ableton>
)ALS";

// An empty MIDI track without devices.
const char* const FAIXA_MIDI =
    R"ALS(<MidiTrack Id="12" SelectedToolPanel="7" SelectedTransformationName="" SelectedGeneratorName="">
	<LomId Value="0" />
	<LomIdView Value="0" />
	<IsContentSelectedInDocument Value="false" />
	<PreferredContentViewMode Value="0" />
	<TrackDelay>
		<Value Value="0" />
		<IsValueSampleBased Value="false" />
	</TrackDelay>
	<Name>
		<EffectiveName Value="1-MIDI" />
		<UserName Value="" />
		<Annotation Value="" />
		<MemorizedFirstClipName Value="" />
	</Name>
	<Color Value="23" />
	<AutomationEnvelopes>
		<Envelopes />
	</AutomationEnvelopes>
	<TrackGroupId Value="-1" />
	<TrackUnfolded Value="true" />
	<DevicesListWrapper LomId="0" />
	<ClipSlotsListWrapper LomId="0" />
	<ArrangementClipsListWrapper LomId="0" />
	<TakeLanesListWrapper LomId="0" />
	<ViewData Value="{}" />
	<TakeLanes>
		<TakeLanes />
		<AreTakeLanesFolded Value="true" />
	</TakeLanes>
	<LinkedTrackGroupId Value="-1" />
	<SavedPlayingSlot Value="-1" />
	<SavedPlayingOffset Value="0" />
	<Freeze Value="false" />
	<NeedArrangerRefreeze Value="true" />
	<PostProcessFreezeClips Value="0" />
	<DeviceChain>
		<AutomationLanes>
			<AutomationLanes>
				<AutomationLane Id="0">
					<SelectedDevice Value="0" />
					<SelectedEnvelope Value="0" />
					<IsContentSelectedInDocument Value="false" />
					<LaneHeight Value="68" />
				</AutomationLane>
			</AutomationLanes>
			<AreAdditionalAutomationLanesFolded Value="false" />
		</AutomationLanes>
		<ClipEnvelopeChooserViewState>
			<SelectedDevice Value="0" />
			<SelectedEnvelope Value="0" />
			<PreferModulationVisible Value="false" />
		</ClipEnvelopeChooserViewState>
		<AudioInputRouting>
			<Target Value="AudioIn/External/S0" />
			<UpperDisplayString Value="Ext. In" />
			<LowerDisplayString Value="1/2" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</AudioInputRouting>
		<MidiInputRouting>
			<Target Value="MidiIn/External.All/-1" />
			<UpperDisplayString Value="Ext: All Ins" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</MidiInputRouting>
		<AudioOutputRouting>
			<Target Value="AudioOut/Main" />
			<UpperDisplayString Value="Main" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</AudioOutputRouting>
		<MidiOutputRouting>
			<Target Value="MidiOut/None" />
			<UpperDisplayString Value="None" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</MidiOutputRouting>
		<Mixer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="30000">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="30001" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<Sends>
				<TrackSendHolder Id="0">
					<Send>
						<LomId Value="0" />
						<Manual Value="0.0003162277571" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="30002">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="30003">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Send>
					<EnabledByUser Value="true" />
				</TrackSendHolder>
				<TrackSendHolder Id="1">
					<Send>
						<LomId Value="0" />
						<Manual Value="0.0003162277571" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="30004">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="30005">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Send>
					<EnabledByUser Value="true" />
				</TrackSendHolder>
			</Sends>
			<Speaker>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="30006">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</Speaker>
			<SoloSink Value="false" />
			<PanMode Value="0" />
			<Pan>
				<LomId Value="0" />
				<Manual Value="0" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="30007">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="30008">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</Pan>
			<SplitStereoPanL>
				<LomId Value="0" />
				<Manual Value="-1" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="30009">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="30010">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</SplitStereoPanL>
			<SplitStereoPanR>
				<LomId Value="0" />
				<Manual Value="1" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="30011">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="30012">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</SplitStereoPanR>
			<Volume>
				<LomId Value="0" />
				<Manual Value="1" />
				<MidiControllerRange>
					<Min Value="0.0003162277571" />
					<Max Value="1.99526238" />
				</MidiControllerRange>
				<AutomationTarget Id="30013">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="30014">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</Volume>
			<ViewStateSesstionTrackWidth Value="93" />
			<CrossFadeState>
				<LomId Value="0" />
				<Manual Value="1" />
				<AutomationTarget Id="30015">
					<LockEnvelope Value="0" />
				</AutomationTarget>
			</CrossFadeState>
			<SendsListWrapper LomId="0" />
		</Mixer>
		<MainSequencer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="30016">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="30017" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<ClipSlotList>
				<ClipSlot Id="0">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="1">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="2">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="3">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="4">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="5">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="6">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="7">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
			</ClipSlotList>
			<MonitoringEnum Value="1" />
			<KeepRecordMonitoringLatency Value="true" />
			<ClipTimeable>
				<ArrangerAutomation>
					<Events />
					<AutomationTransformViewState>
						<IsTransformPending Value="false" />
						<TimeAndValueTransforms />
					</AutomationTransformViewState>
				</ArrangerAutomation>
			</ClipTimeable>
			<Recorder>
				<IsArmed Value="false" />
				<TakeCounter Value="1" />
			</Recorder>
			<MidiControllers />
		</MainSequencer>
		<FreezeSequencer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="30023">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="30024" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<ClipSlotList>
				<ClipSlot Id="0">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="1">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="2">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="3">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="4">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="5">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="6">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="7">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
			</ClipSlotList>
			<MonitoringEnum Value="1" />
			<KeepRecordMonitoringLatency Value="true" />
			<Sample>
				<ArrangerAutomation>
					<Events />
					<AutomationTransformViewState>
						<IsTransformPending Value="false" />
						<TimeAndValueTransforms />
					</AutomationTransformViewState>
				</ArrangerAutomation>
			</Sample>
			<VolumeModulationTarget Id="30025">
				<LockEnvelope Value="0" />
			</VolumeModulationTarget>
			<TranspositionModulationTarget Id="30026">
				<LockEnvelope Value="0" />
			</TranspositionModulationTarget>
			<TransientEnvelopeModulationTarget Id="40131">
				<LockEnvelope Value="0" />
			</TransientEnvelopeModulationTarget>
			<GrainSizeModulationTarget Id="30027">
				<LockEnvelope Value="0" />
			</GrainSizeModulationTarget>
			<FluxModulationTarget Id="30028">
				<LockEnvelope Value="0" />
			</FluxModulationTarget>
			<SampleOffsetModulationTarget Id="30029">
				<LockEnvelope Value="0" />
			</SampleOffsetModulationTarget>
			<ComplexProFormantsModulationTarget Id="40132">
				<LockEnvelope Value="0" />
			</ComplexProFormantsModulationTarget>
			<ComplexProEnvelopeModulationTarget Id="40133">
				<LockEnvelope Value="0" />
			</ComplexProEnvelopeModulationTarget>
			<PitchViewScrollPosition Value="-1073741824" />
			<SampleOffsetModulationScrollPosition Value="-1073741824" />
			<Recorder>
				<IsArmed Value="false" />
				<TakeCounter Value="1" />
			</Recorder>
		</FreezeSequencer>
		<DeviceChain>
			<Devices />
			<SignalModulations />
		</DeviceChain>
	</DeviceChain>
	<ReWireDeviceMidiTargetId Value="0" />
	<PitchbendRange Value="96" />
	<IsTuned Value="true" />
</MidiTrack>
)ALS";

// An empty audio track.
const char* const FAIXA_AUDIO =
    R"ALS(<AudioTrack Id="13" SelectedToolPanel="7" SelectedTransformationName="" SelectedGeneratorName="">
	<LomId Value="0" />
	<LomIdView Value="0" />
	<IsContentSelectedInDocument Value="false" />
	<PreferredContentViewMode Value="0" />
	<TrackDelay>
		<Value Value="0" />
		<IsValueSampleBased Value="false" />
	</TrackDelay>
	<Name>
		<EffectiveName Value="2-Audio" />
		<UserName Value="" />
		<Annotation Value="" />
		<MemorizedFirstClipName Value="" />
	</Name>
	<Color Value="2" />
	<AutomationEnvelopes>
		<Envelopes />
	</AutomationEnvelopes>
	<TrackGroupId Value="-1" />
	<TrackUnfolded Value="true" />
	<DevicesListWrapper LomId="0" />
	<ClipSlotsListWrapper LomId="0" />
	<ArrangementClipsListWrapper LomId="0" />
	<TakeLanesListWrapper LomId="0" />
	<ViewData Value="{}" />
	<TakeLanes>
		<TakeLanes />
		<AreTakeLanesFolded Value="true" />
	</TakeLanes>
	<LinkedTrackGroupId Value="-1" />
	<SavedPlayingSlot Value="-1" />
	<SavedPlayingOffset Value="0" />
	<Freeze Value="false" />
	<NeedArrangerRefreeze Value="true" />
	<PostProcessFreezeClips Value="0" />
	<DeviceChain>
		<AutomationLanes>
			<AutomationLanes>
				<AutomationLane Id="0">
					<SelectedDevice Value="0" />
					<SelectedEnvelope Value="0" />
					<IsContentSelectedInDocument Value="false" />
					<LaneHeight Value="68" />
				</AutomationLane>
			</AutomationLanes>
			<AreAdditionalAutomationLanesFolded Value="false" />
		</AutomationLanes>
		<ClipEnvelopeChooserViewState>
			<SelectedDevice Value="0" />
			<SelectedEnvelope Value="0" />
			<PreferModulationVisible Value="false" />
		</ClipEnvelopeChooserViewState>
		<AudioInputRouting>
			<Target Value="AudioIn/External/S0" />
			<UpperDisplayString Value="Ext. In" />
			<LowerDisplayString Value="1/2" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</AudioInputRouting>
		<MidiInputRouting>
			<Target Value="MidiIn/External.All/-1" />
			<UpperDisplayString Value="Ext: All Ins" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</MidiInputRouting>
		<AudioOutputRouting>
			<Target Value="AudioOut/Main" />
			<UpperDisplayString Value="Main" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</AudioOutputRouting>
		<MidiOutputRouting>
			<Target Value="MidiOut/None" />
			<UpperDisplayString Value="None" />
			<LowerDisplayString Value="" />
			<MpeSettings>
				<ZoneType Value="0" />
				<FirstNoteChannel Value="1" />
				<LastNoteChannel Value="15" />
			</MpeSettings>
			<MpePitchBendUsesTuning Value="true" />
		</MidiOutputRouting>
		<Mixer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="31000">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="31001" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<Sends>
				<TrackSendHolder Id="0">
					<Send>
						<LomId Value="0" />
						<Manual Value="0.0003162277571" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="31002">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="31003">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Send>
					<EnabledByUser Value="true" />
				</TrackSendHolder>
				<TrackSendHolder Id="1">
					<Send>
						<LomId Value="0" />
						<Manual Value="0.0003162277571" />
						<MidiControllerRange>
							<Min Value="0.0003162277571" />
							<Max Value="1" />
						</MidiControllerRange>
						<AutomationTarget Id="31004">
							<LockEnvelope Value="0" />
						</AutomationTarget>
						<ModulationTarget Id="31005">
							<LockEnvelope Value="0" />
						</ModulationTarget>
					</Send>
					<EnabledByUser Value="true" />
				</TrackSendHolder>
			</Sends>
			<Speaker>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="31006">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</Speaker>
			<SoloSink Value="false" />
			<PanMode Value="0" />
			<Pan>
				<LomId Value="0" />
				<Manual Value="0" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="31007">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="31008">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</Pan>
			<SplitStereoPanL>
				<LomId Value="0" />
				<Manual Value="-1" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="31009">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="31010">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</SplitStereoPanL>
			<SplitStereoPanR>
				<LomId Value="0" />
				<Manual Value="1" />
				<MidiControllerRange>
					<Min Value="-1" />
					<Max Value="1" />
				</MidiControllerRange>
				<AutomationTarget Id="31011">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="31012">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</SplitStereoPanR>
			<Volume>
				<LomId Value="0" />
				<Manual Value="1" />
				<MidiControllerRange>
					<Min Value="0.0003162277571" />
					<Max Value="1.99526238" />
				</MidiControllerRange>
				<AutomationTarget Id="31013">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<ModulationTarget Id="31014">
					<LockEnvelope Value="0" />
				</ModulationTarget>
			</Volume>
			<ViewStateSesstionTrackWidth Value="93" />
			<CrossFadeState>
				<LomId Value="0" />
				<Manual Value="1" />
				<AutomationTarget Id="31015">
					<LockEnvelope Value="0" />
				</AutomationTarget>
			</CrossFadeState>
			<SendsListWrapper LomId="0" />
		</Mixer>
		<MainSequencer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="31016">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="31017" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<ClipSlotList>
				<ClipSlot Id="0">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="1">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="2">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="3">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="4">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="5">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="6">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="7">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
			</ClipSlotList>
			<MonitoringEnum Value="1" />
			<KeepRecordMonitoringLatency Value="true" />
			<Sample>
				<ArrangerAutomation>
					<Events />
					<AutomationTransformViewState>
						<IsTransformPending Value="false" />
						<TimeAndValueTransforms />
					</AutomationTransformViewState>
				</ArrangerAutomation>
			</Sample>
			<VolumeModulationTarget Id="31018">
				<LockEnvelope Value="0" />
			</VolumeModulationTarget>
			<TranspositionModulationTarget Id="31019">
				<LockEnvelope Value="0" />
			</TranspositionModulationTarget>
			<TransientEnvelopeModulationTarget Id="41000">
				<LockEnvelope Value="0" />
			</TransientEnvelopeModulationTarget>
			<GrainSizeModulationTarget Id="31020">
				<LockEnvelope Value="0" />
			</GrainSizeModulationTarget>
			<FluxModulationTarget Id="31021">
				<LockEnvelope Value="0" />
			</FluxModulationTarget>
			<SampleOffsetModulationTarget Id="31022">
				<LockEnvelope Value="0" />
			</SampleOffsetModulationTarget>
			<ComplexProFormantsModulationTarget Id="41001">
				<LockEnvelope Value="0" />
			</ComplexProFormantsModulationTarget>
			<ComplexProEnvelopeModulationTarget Id="41002">
				<LockEnvelope Value="0" />
			</ComplexProEnvelopeModulationTarget>
			<PitchViewScrollPosition Value="-1073741824" />
			<SampleOffsetModulationScrollPosition Value="-1073741824" />
			<Recorder>
				<IsArmed Value="false" />
				<TakeCounter Value="1" />
			</Recorder>
		</MainSequencer>
		<FreezeSequencer>
			<LomId Value="0" />
			<LomIdView Value="0" />
			<IsExpanded Value="true" />
			<BreakoutIsExpanded Value="false" />
			<On>
				<LomId Value="0" />
				<Manual Value="true" />
				<AutomationTarget Id="31023">
					<LockEnvelope Value="0" />
				</AutomationTarget>
				<MidiCCOnOffThresholds>
					<Min Value="64" />
					<Max Value="127" />
				</MidiCCOnOffThresholds>
			</On>
			<ModulationSourceCount Value="0" />
			<ParametersListWrapper LomId="0" />
			<Pointee Id="31024" />
			<LastSelectedTimeableIndex Value="0" />
			<LastSelectedClipEnvelopeIndex Value="0" />
			<LastPresetRef>
				<Value />
			</LastPresetRef>
			<LockedScripts />
			<IsFolded Value="false" />
			<ShouldShowPresetName Value="false" />
			<UserName Value="" />
			<Annotation Value="" />
			<SourceContext>
				<Value />
			</SourceContext>
			<MpePitchBendUsesTuning Value="true" />
			<ViewData Value="{}" />
			<OverwriteProtectionNumber Value="3074" />
			<ClipSlotList>
				<ClipSlot Id="0">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="1">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="2">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="3">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="4">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="5">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="6">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
				<ClipSlot Id="7">
					<LomId Value="0" />
					<ClipSlot>
						<Value />
					</ClipSlot>
					<HasStop Value="true" />
					<NeedRefreeze Value="true" />
				</ClipSlot>
			</ClipSlotList>
			<MonitoringEnum Value="1" />
			<KeepRecordMonitoringLatency Value="true" />
			<Sample>
				<ArrangerAutomation>
					<Events />
					<AutomationTransformViewState>
						<IsTransformPending Value="false" />
						<TimeAndValueTransforms />
					</AutomationTransformViewState>
				</ArrangerAutomation>
			</Sample>
			<VolumeModulationTarget Id="31025">
				<LockEnvelope Value="0" />
			</VolumeModulationTarget>
			<TranspositionModulationTarget Id="31026">
				<LockEnvelope Value="0" />
			</TranspositionModulationTarget>
			<TransientEnvelopeModulationTarget Id="41003">
				<LockEnvelope Value="0" />
			</TransientEnvelopeModulationTarget>
			<GrainSizeModulationTarget Id="31027">
				<LockEnvelope Value="0" />
			</GrainSizeModulationTarget>
			<FluxModulationTarget Id="31028">
				<LockEnvelope Value="0" />
			</FluxModulationTarget>
			<SampleOffsetModulationTarget Id="31029">
				<LockEnvelope Value="0" />
			</SampleOffsetModulationTarget>
			<ComplexProFormantsModulationTarget Id="41004">
				<LockEnvelope Value="0" />
			</ComplexProFormantsModulationTarget>
			<ComplexProEnvelopeModulationTarget Id="41005">
				<LockEnvelope Value="0" />
			</ComplexProEnvelopeModulationTarget>
			<PitchViewScrollPosition Value="-1073741824" />
			<SampleOffsetModulationScrollPosition Value="-1073741824" />
			<Recorder>
				<IsArmed Value="false" />
				<TakeCounter Value="1" />
			</Recorder>
		</FreezeSequencer>
		<DeviceChain>
			<Devices />
			<SignalModulations />
		</DeviceChain>
	</DeviceChain>
</AudioTrack>
)ALS";

// A 4/4 MIDI clip without notes.
const char* const CLIPE_MIDI =
    R"ALS(<MidiClip Id="0" Time="0">
	<LomId Value="0" />
	<LomIdView Value="0" />
	<CurrentStart Value="0" />
	<CurrentEnd Value="4" />
	<Loop>
		<LoopStart Value="0" />
		<LoopEnd Value="4" />
		<StartRelative Value="0" />
		<LoopOn Value="true" />
		<OutMarker Value="4" />
		<HiddenLoopStart Value="0" />
		<HiddenLoopEnd Value="4" />
	</Loop>
	<Name Value="" />
	<Annotation Value="" />
	<Color Value="-1" />
	<LaunchMode Value="0" />
	<LaunchQuantisation Value="0" />
	<TimeSignature>
		<TimeSignatures>
			<RemoteableTimeSignature Id="0">
				<Numerator Value="4" />
				<Denominator Value="4" />
				<Time Value="0" />
			</RemoteableTimeSignature>
		</TimeSignatures>
	</TimeSignature>
	<Envelopes>
		<Envelopes />
	</Envelopes>
	<ScrollerTimePreserver>
		<LeftTime Value="0" />
		<RightTime Value="4" />
	</ScrollerTimePreserver>
	<TimeSelection>
		<AnchorTime Value="0" />
		<OtherTime Value="0" />
	</TimeSelection>
	<Legato Value="false" />
	<Ram Value="false" />
	<GrooveSettings>
		<GrooveId Value="-1" />
	</GrooveSettings>
	<Disabled Value="false" />
	<VelocityAmount Value="0" />
	<FollowAction>
		<FollowTime Value="4" />
		<IsLinked Value="true" />
		<LoopIterations Value="1" />
		<FollowActionA Value="4" />
		<FollowActionB Value="0" />
		<FollowChanceA Value="100" />
		<FollowChanceB Value="0" />
		<JumpIndexA Value="1" />
		<JumpIndexB Value="1" />
		<FollowActionEnabled Value="false" />
	</FollowAction>
	<Grid>
		<FixedNumerator Value="1" />
		<FixedDenominator Value="16" />
		<GridIntervalPixel Value="20" />
		<Ntoles Value="2" />
		<SnapToGrid Value="true" />
		<Fixed Value="false" />
	</Grid>
	<FreezeStart Value="0" />
	<FreezeEnd Value="0" />
	<IsWarped Value="true" />
	<TakeId Value="1" />
	<IsInKey Value="false" />
	<ScaleInformation>
		<Root Value="0" />
		<Name Value="0" />
	</ScaleInformation>
	<Notes>
		<KeyTracks />
		<PerNoteEventStore>
			<EventLists />
		</PerNoteEventStore>
		<NoteProbabilityGroups />
		<ProbabilityGroupIdGenerator>
			<NextId Value="1" />
		</ProbabilityGroupIdGenerator>
		<NoteIdGenerator>
			<NextId Value="1" />
		</NoteIdGenerator>
	</Notes>
	<BankSelectCoarse Value="-1" />
	<BankSelectFine Value="-1" />
	<ProgramChange Value="-1" />
	<NoteEditorFoldInZoom Value="-1" />
	<NoteEditorFoldInScroll Value="0" />
	<NoteEditorFoldOutZoom Value="2147483647" />
	<NoteEditorFoldOutScroll Value="-2147483648" />
	<NoteEditorFoldScaleZoom Value="-2147483647" />
	<NoteEditorFoldScaleScroll Value="0" />
	<NoteSpellingPreference Value="3" />
	<AccidentalSpellingPreference Value="3" />
	<PreferFlatRootNote Value="false" />
	<ExpressionGrid>
		<FixedNumerator Value="1" />
		<FixedDenominator Value="16" />
		<GridIntervalPixel Value="20" />
		<Ntoles Value="2" />
		<SnapToGrid Value="false" />
		<Fixed Value="false" />
	</ExpressionGrid>
</MidiClip>
)ALS";

// A warped audio clip without warp markers.
const char* const CLIPE_AUDIO =
    R"ALS(<AudioClip Id="0" Time="0">
	<LomId Value="0" />
	<LomIdView Value="0" />
	<CurrentStart Value="0" />
	<CurrentEnd Value="4" />
	<Loop>
		<LoopStart Value="0" />
		<LoopEnd Value="4" />
		<StartRelative Value="0" />
		<LoopOn Value="true" />
		<OutMarker Value="4" />
		<HiddenLoopStart Value="0" />
		<HiddenLoopEnd Value="4" />
	</Loop>
	<Name Value="" />
	<Annotation Value="" />
	<Color Value="-1" />
	<LaunchMode Value="0" />
	<LaunchQuantisation Value="0" />
	<TimeSignature>
		<TimeSignatures>
			<RemoteableTimeSignature Id="0">
				<Numerator Value="4" />
				<Denominator Value="4" />
				<Time Value="0" />
			</RemoteableTimeSignature>
		</TimeSignatures>
	</TimeSignature>
	<Envelopes>
		<Envelopes />
	</Envelopes>
	<ScrollerTimePreserver>
		<LeftTime Value="0" />
		<RightTime Value="4" />
	</ScrollerTimePreserver>
	<TimeSelection>
		<AnchorTime Value="0" />
		<OtherTime Value="0" />
	</TimeSelection>
	<Legato Value="false" />
	<Ram Value="false" />
	<GrooveSettings>
		<GrooveId Value="-1" />
	</GrooveSettings>
	<Disabled Value="false" />
	<VelocityAmount Value="0" />
	<FollowAction>
		<FollowTime Value="4" />
		<IsLinked Value="true" />
		<LoopIterations Value="1" />
		<FollowActionA Value="4" />
		<FollowActionB Value="0" />
		<FollowChanceA Value="100" />
		<FollowChanceB Value="0" />
		<JumpIndexA Value="1" />
		<JumpIndexB Value="1" />
		<FollowActionEnabled Value="false" />
	</FollowAction>
	<Grid>
		<FixedNumerator Value="1" />
		<FixedDenominator Value="16" />
		<GridIntervalPixel Value="20" />
		<Ntoles Value="2" />
		<SnapToGrid Value="true" />
		<Fixed Value="false" />
	</Grid>
	<FreezeStart Value="0" />
	<FreezeEnd Value="0" />
	<IsWarped Value="true" />
	<TakeId Value="1" />
	<IsInKey Value="false" />
	<ScaleInformation>
		<Root Value="0" />
		<Name Value="0" />
	</ScaleInformation>
	<SampleRef>
		<FileRef>
			<RelativePathType Value="0" />
			<RelativePath Value="" />
			<Path Value="" />
			<Type Value="1" />
			<LivePackName Value="" />
			<LivePackId Value="" />
			<OriginalFileSize Value="0" />
			<OriginalCrc Value="0" />
		</FileRef>
		<LastModDate Value="0" />
		<SourceContext />
		<SampleUsageHint Value="0" />
		<DefaultDuration Value="0" />
		<DefaultSampleRate Value="44100" />
		<SamplesToAutoWarp Value="0" />
	</SampleRef>
	<Onsets>
		<UserOnsets />
		<HasUserOnsets Value="false" />
	</Onsets>
	<WarpMode Value="0" />
	<GranularityTones Value="30" />
	<GranularityTexture Value="65" />
	<FluctuationTexture Value="25" />
	<TransientResolution Value="6" />
	<TransientLoopMode Value="2" />
	<TransientEnvelope Value="100" />
	<ComplexProFormants Value="100" />
	<ComplexProEnvelope Value="128" />
	<Sync Value="true" />
	<HiQ Value="true" />
	<Fade Value="true" />
	<Fades>
		<FadeInLength Value="0" />
		<FadeOutLength Value="0" />
		<ClipFadesAreInitialized Value="true" />
		<CrossfadeInState Value="0" />
		<FadeInCurveSkew Value="0" />
		<FadeInCurveSlope Value="0" />
		<FadeOutCurveSkew Value="0" />
		<FadeOutCurveSlope Value="0" />
		<IsDefaultFadeIn Value="true" />
		<IsDefaultFadeOut Value="true" />
	</Fades>
	<PitchCoarse Value="0" />
	<PitchFine Value="0" />
	<SampleVolume Value="1" />
	<WarpMarkers />
	<SavedWarpMarkersForStretched />
	<MarkersGenerated Value="false" />
	<IsSongTempoLeader Value="false" />
</AudioClip>
)ALS";

}  // namespace als
